// SPDX-License-Identifier: MIT
#pragma once
// The few things the window draws as a classic desktop does, over whatever
// style the system gives it:
// - the focus frame is a dotted rectangle in the control's own text colour,
//   shown whenever the control has the focus (a push button's too, which
//   some styles mark only by a tint), so it reads on the dark window
//   background as well as on a button face;
// - a group box's frame runs through the middle of its title, which breaks
//   it, and not below the title, where it would cross controls placed near
//   the top of a box only 32 pixels high.
// Set on each control that needs it; a style does not pass to children.
// There is one for the application, which outlives every control drawn in
// it, as the application's own style does.

#include <QProxyStyle>

class QStyleOptionSlider;

class ClassicStyle : public QProxyStyle {
    Q_OBJECT
public:
    static ClassicStyle* shared();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
        SubControl subControl, const QWidget* widget = nullptr) const override;

private:
    ClassicStyle() = default;
    void drawScrollBar(
        const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const;
};
