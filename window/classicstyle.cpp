// SPDX-License-Identifier: MIT
#include "window/classicstyle.h"

#include "window/classicdesktop.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace {

// Where a group box's title starts, from the box's left edge.
constexpr int TitleIndent = 8;
// Room the frame leaves free on each side of the title.
constexpr int TitleGap = 2;

// A raised part of a scroll bar (an arrow button, the thumb), or one held
// down: a bevel of two edges on each side, or a flat shadow frame. Drawn in
// filled rectangles: a line of the painter's pen is drawn a pixel at a time
// and, as long as a bar is, handed out to threads.
void DrawBevel(QPainter* painter, const QRect& r, bool pressed)
{
    if (r.width() < 2 || r.height() < 2) {
        painter->fillRect(r, classic::ButtonFace);
        return;
    }
    if (pressed) {
        painter->fillRect(r, classic::ButtonShadow);
        painter->fillRect(r.adjusted(1, 1, -1, -1), classic::ButtonFace);
        return;
    }
    // Outer edges: button face above and left, black below and right; inner
    // ones: highlight, then shadow.
    painter->fillRect(r, classic::Black);
    painter->fillRect(r.adjusted(0, 0, -1, -1), classic::ButtonFace);
    painter->fillRect(r.adjusted(1, 1, -1, -1), classic::ButtonShadow);
    painter->fillRect(r.adjusted(1, 1, -2, -2), classic::ButtonHighlight);
    painter->fillRect(r.adjusted(2, 2, -2, -2), classic::ButtonFace);
}

// A solid triangle pointing `towards` (an arrow key), in the middle of `r`,
// shifted by `shift` pixels right and down; a disabled one is etched, in
// shadow over highlight.
void DrawArrow(QPainter* painter, const QRect& r, Qt::ArrowType towards, int shift, bool enabled)
{
    const int extent = std::min(r.width(), r.height());
    const int depth = std::max(2, (extent - 2) / 3);  // rows from point to base
    const QPoint centre = r.center() + QPoint(shift, shift);
    const auto draw = [&](QPoint offset, const QColor& colour) {
        for (int i = 0; i < depth; ++i) {
            // Row i from the point: 2i + 1 pixels across.
            const int along = i - depth / 2;
            QRect row;
            switch (towards) {
            case Qt::UpArrow:
                row = QRect(centre.x() - i, centre.y() + along, 2 * i + 1, 1);
                break;
            case Qt::DownArrow:
                row = QRect(centre.x() - i, centre.y() - along, 2 * i + 1, 1);
                break;
            case Qt::LeftArrow:
                row = QRect(centre.x() + along, centre.y() - i, 1, 2 * i + 1);
                break;
            default:
                row = QRect(centre.x() - along, centre.y() - i, 1, 2 * i + 1);
                break;
            }
            painter->fillRect(row.translated(offset), colour);
        }
    };
    if (enabled) {
        draw({0, 0}, classic::ButtonText);
    } else {
        draw({1, 1}, classic::ButtonHighlight);
        draw({0, 0}, classic::ButtonShadow);
    }
}

}  // namespace

// Made on the first call, which needs a running QApplication because its style is read.
// QWidget::setStyle takes no ownership, so the application becomes the parent and deletes the one
// instance that all callers share.
ClassicStyle* ClassicStyle::shared()
{
    // The QPointer turns null when the application deletes the style, so no dangling pointer is
    // ever returned.
    static QPointer<ClassicStyle> style;
    if (!style) {
        // Over the style the rest of the application is drawn in (the one
        // -style chose, say), not the desktop's default.
        style = new ClassicStyle;
        // A new style is created by name because setBaseStyle takes ownership of what it gets; the
        // application's own style object must not be handed over.
        style->setBaseStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Callers may pass no widget; the pen then falls back to the window text colour.
    const QPalette::ColorRole role = widget ? widget->foregroundRole() : QPalette::WindowText;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(option->palette.color(role), 1, Qt::DotLine));
    // A one-pixel pen draws one pixel past the rectangle's width and height, so both are cut by
    // one to stay inside option->rect.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void ClassicStyle::drawControl(ControlElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // Focus alone decides, so the frame also shows after a mouse click, and it is painted over the
    // finished button.
    if (element != CE_PushButton || !(option->state & State_HasFocus))
        return;
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(*option);
    focus.rect = subElementRect(SE_PushButtonFocusRect, option, widget);
    drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
}

void ClassicStyle::drawScrollBar(
    const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const
{
    const bool enabled = (bar->state & State_Enabled) && bar->maximum > bar->minimum;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const auto pressed = [&](SubControl part) {
        return (bar->activeSubControls & part) && (bar->state & State_Sunken);
    };
    const auto place = [&](SubControl part) {
        return subControlRect(CC_ScrollBar, bar, part, widget);
    };
    // The track: a fine checker of highlight on button face, and black on
    // face where a click pages.
    painter->fillRect(bar->rect, classic::ButtonFace);
    painter->fillRect(
        place(SC_ScrollBarGroove), QBrush(classic::ButtonHighlight, Qt::Dense4Pattern));
    for (const SubControl page : {SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
        if (pressed(page))
            painter->fillRect(place(page), QBrush(classic::Black, Qt::Dense4Pattern));
    }
    const struct {
        SubControl part;
        Qt::ArrowType towards;
        bool atEnd;
    } buttons[] = {
        {SC_ScrollBarSubLine, horizontal ? Qt::LeftArrow : Qt::UpArrow,
            bar->sliderPosition <= bar->minimum},
        {SC_ScrollBarAddLine, horizontal ? Qt::RightArrow : Qt::DownArrow,
            bar->sliderPosition >= bar->maximum},
    };
    for (const auto& button : buttons) {
        const QRect r = place(button.part);
        if (r.isEmpty())
            continue;
        const bool down = pressed(button.part);
        DrawBevel(painter, r, down);
        DrawArrow(painter, r, button.towards, down ? 1 : 0, enabled && !button.atEnd);
    }
    // A bar with nothing to scroll has no thumb.
    if (enabled)
        DrawBevel(painter, place(SC_ScrollBarSlider), false);
}

void ClassicStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
    QPainter* painter, const QWidget* widget) const
{
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        control == CC_ScrollBar && bar) {
        drawScrollBar(bar, painter, widget);
        return;
    }
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect frame = subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget);
    const QRect title = subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
    painter->save();
    if (!box->text.isEmpty())
        painter->setClipRegion(QRegion(box->rect) - title.adjusted(-TitleGap, 0, TitleGap, 0));
    // An etched line: shadow, with a highlight one pixel below and right.
    const QRect outer = frame.adjusted(0, 0, -2, -2);
    painter->setPen(classic::ButtonShadow);
    painter->drawRect(outer);
    painter->setPen(classic::ButtonHighlight);
    painter->drawRect(outer.translated(1, 1));
    painter->restore();
    if (!box->text.isEmpty()) {
        painter->save();
        painter->setPen(box->palette.color(QPalette::WindowText));
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, box->text);
        painter->restore();
    }
}

// Painting takes its rectangles from here too, so the drawn frame and title match the geometry
// reported to the group box.
QRect ClassicStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
    SubControl subControl, const QWidget* widget) const
{
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const int titleHeight = box->text.isEmpty() ? 0 : box->fontMetrics.height();
    QRect frame = box->rect;
    // Only the top edge moves, so the line runs through the middle of the title: a height of 15
    // lowers it by 7.
    frame.setTop(box->rect.top() + titleHeight / 2);
    switch (subControl) {
    case SC_GroupBoxFrame:
        return frame;
    case SC_GroupBoxLabel:
        return QRect(box->rect.left() + TitleIndent, box->rect.top(),
            box->fontMetrics.horizontalAdvance(box->text), titleHeight);
    case SC_GroupBoxContents:
        // The rest of the title height is added below the frame's top, 8 after the 7 above, so the
        // contents start right under the title even when the height is odd.
        return frame.adjusted(2, titleHeight - titleHeight / 2, -2, -2);
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}
