#include "platform/forms/native_frame.h"

#include <QWidget>
#include <QWindow>

#include <windows.h>

#include <cmath>

namespace zelvanta::forms
{

QMargins nativeFrame(const QWidget* window)
{
    // Not made yet: asking for a handle would make it before its place is set.
    const QWindow* handle = window->windowHandle();
    const auto hwnd = reinterpret_cast<HWND>(window->internalWinId());
    if (!handle || !hwnd)
        return {};
    RECT outer{};
    RECT client{};
    POINT origin{0, 0};
    if (!GetWindowRect(hwnd, &outer) || !GetClientRect(hwnd, &client) ||
        !ClientToScreen(hwnd, &origin))
        return {};
    // Device pixels to Qt's; rounded up, so that a window sized by it never reaches past.
    const qreal ratio = handle->devicePixelRatio();
    auto scaled = [ratio](long px) { return int(std::ceil(qreal(std::max(px, 0L)) / ratio)); };
    return {scaled(origin.x - outer.left), scaled(origin.y - outer.top),
            scaled(outer.right - origin.x - client.right),
            scaled(outer.bottom - origin.y - client.bottom)};
}

} // namespace zelvanta::forms
