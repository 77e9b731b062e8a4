// Designed places and sizes are in twips (1440 per inch); the screen's logical DPI turns them
// into pixels (15 twips per pixel at 96 DPI).
#pragma once

#include <QRect>

class QWidget;

namespace zelvanta::forms
{

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int bottom() const { return top + height; }
    bool operator==(const TwipsRect&) const = default;
};

double twipsPerPixelX(const QWidget* w = nullptr);
double twipsPerPixelY(const QWidget* w = nullptr);
int toPixelsX(int twips, const QWidget* w = nullptr);
int toPixelsY(int twips, const QWidget* w = nullptr);
QRect toPixels(const TwipsRect& r, const QWidget* w = nullptr);

// Places a control at its designed rectangle and remembers it, so rows can be stacked and
// windows fitted in twips without rounding drift.
void place(QWidget* control, const TwipsRect& r);
void moveTop(QWidget* control, int topTwips);
TwipsRect designed(const QWidget* control);
// Moves a control right of its designed place by some pixels (a scroll bar's width).
void setShiftX(QWidget* control, int pixels);

} // namespace zelvanta::forms
