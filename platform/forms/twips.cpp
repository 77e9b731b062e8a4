/*
 * Turns designed rectangles in twips into pixels by the screen's logical DPI, and places controls
 * there. Each control keeps its designed rectangle and a pixel shift as properties, so moveTop and
 * setShiftX place it again from twips, not from rounded pixels. A control inside a RowBlock is
 * placed relative to the block's origin, and the block then grows to hold it.
 */
#include "platform/forms/twips.h"

#include "platform/forms/rows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace zelvanta::forms
{

namespace
{

constexpr auto TwipsProperty = "forms_twips";
constexpr auto ShiftProperty = "forms_shift";

QScreen* screenOf(const QWidget* w)
{
    QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}

double dpiX(const QWidget* w)
{
    const QScreen* s = screenOf(w);
    // A missing screen or a DPI of zero or less falls back to 96, so the twips-per-pixel divisor
    // is never zero.
    const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

double dpiY(const QWidget* w)
{
    const QScreen* s = screenOf(w);
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

} // namespace

double twipsPerPixelX(const QWidget* w)
{
    return 1440.0 / dpiX(w);
}
double twipsPerPixelY(const QWidget* w)
{
    return 1440.0 / dpiY(w);
}

int toPixelsX(int twips, const QWidget* w)
{
    // At 96 DPI, 100 twips is 100 / 15 = 6.67, rounded to 7 pixels.
    return int(std::lround(twips / twipsPerPixelX(w)));
}
int toPixelsY(int twips, const QWidget* w)
{
    return int(std::lround(twips / twipsPerPixelY(w)));
}

QRect toPixels(const TwipsRect& r, const QWidget* w)
{
    return {toPixelsX(r.left, w), toPixelsY(r.top, w), toPixelsX(r.width, w),
            toPixelsY(r.height, w)};
}

void place(QWidget* control, const TwipsRect& r)
{
    control->setProperty(TwipsProperty, QRect(r.left, r.top, r.width, r.height));
    // A control never shifted reads 0 here.
    const QRect px = toPixels(r, control).translated(control->property(ShiftProperty).toInt(), 0);
    // A row in a block keeps the place it has in the rows pane.
    if (auto* block = dynamic_cast<RowBlock*>(control->parentWidget())) {
        // px is in rows-pane coordinates; subtracting the block's origin gives its place within
        // the block.
        control->setGeometry(px.translated(-block->origin()));
        block->hold(control);
        return;
    }
    control->setGeometry(px);
}

void moveTop(QWidget* control, int topTwips)
{
    TwipsRect r = designed(control);
    r.top = topTwips;
    place(control, r);
}

void setShiftX(QWidget* control, int pixels)
{
    if (control->property(ShiftProperty).toInt() == pixels)
        return;
    control->setProperty(ShiftProperty, pixels);
    // A control not yet placed only keeps the shift, which applies at its first place.
    if (control->property(TwipsProperty).isValid())
        place(control, designed(control));
}

TwipsRect designed(const QWidget* control)
{
    const QRect r = control->property(TwipsProperty).toRect();
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace zelvanta::forms
