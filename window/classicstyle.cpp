// SPDX-License-Identifier: MIT
#include "window/classicstyle.h"

#include "window/classicdesktop.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace {

// Where a group box's title starts, from the box's left edge.
constexpr int TitleIndent = 8;
// Room the frame leaves free on each side of the title.
constexpr int TitleGap = 2;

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

void ClassicStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
    QPainter* painter, const QWidget* widget) const
{
    // The cast gives null for an option of another type, which then goes to the base style.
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
    // A frame 274 wide gives an outer of 272: the shadow covers columns 0 to 272 and the shifted
    // highlight 1 to 273, the frame's last column.
    painter->setPen(classic::ButtonShadow);
    painter->drawRect(outer);
    painter->setPen(classic::ButtonHighlight);
    painter->drawRect(outer.translated(1, 1));
    painter->restore();
    // Drawn after the restore, as the clip that breaks the line around the title would cut the
    // text away.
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
