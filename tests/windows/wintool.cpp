// What the Windows end-to-end test asks of the window system, from inside the Wine session: where
// a window's client area is, closing it as its close box does, and the windows there are.
// Usage:
//   wintool client TITLE   "X Y WIDTH HEIGHT" of the visible window's client area on the screen
//   wintool window TITLE   the same of the whole window, frame and caption included
//   wintool close TITLE    the close box's request (SC_CLOSE) to the visible window
//   wintool popup          the rectangle of a visible pop-up (a menu), if there is one
//   wintool active         the title of the foreground window
//   wintool list           every window: handle, class, visible, screen rectangle, title
//   wintool uifont FAMILY  the desktop's own fonts (captions, menus, message boxes) set to FAMILY
//   wintool workarea       "X Y WIDTH HEIGHT" of the desktop's work area (the task bar left out)
// Rectangles are in pixels at any DPI: the tool is DPI-aware.
// Exit status 1 when no visible window has the title.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace
{

std::string utf8(const wchar_t* s)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    return out;
}

struct Search {
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK matchTitle(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t text[512];
    if (IsWindowVisible(window) && GetWindowTextW(window, text, 512) &&
        std::wstring(text) == search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND visibleWindow(const wchar_t* title)
{
    Search search{title, nullptr};
    EnumWindows(matchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void describe(HWND window, int depth)
{
    wchar_t cls[256] = {};
    wchar_t text[256] = {};
    GetClassNameW(window, cls, 256);
    GetWindowTextW(window, text, 256);
    RECT r{};
    GetWindowRect(window, &r);
    std::printf("%*s%p %s %s %ld,%ld %ldx%ld \"%s\"\n", depth * 2, "", static_cast<void*>(window),
                utf8(cls).c_str(), IsWindowVisible(window) ? "visible" : "hidden", r.left, r.top,
                r.right - r.left, r.bottom - r.top, utf8(text).c_str());
}

BOOL CALLBACK listChild(HWND window, LPARAM depth)
{
    if (GetParent(window) == nullptr || depth > 3)
        return TRUE;
    describe(window, int(depth));
    return TRUE;
}

BOOL CALLBACK listTop(HWND window, LPARAM)
{
    describe(window, 0);
    EnumChildWindows(window, listChild, 1);
    return TRUE;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) {
        std::fprintf(
            stderr,
            "usage: wintool client|window|close TITLE | popup | active | list | uifont FAMILY | "
            "workarea\n");
        return 2;
    }
    // Real pixels, not the coordinates Windows scales for a program that knows no DPI.
    SetProcessDPIAware();
    const std::wstring command = argv[1];
    if (command == L"workarea") {
        RECT r{};
        if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
            return 1;
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (command == L"list") {
        EnumWindows(listTop, 0);
        return 0;
    }
    if (command == L"uifont" && argc == 3) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            return 1;
        for (LOGFONTW* font : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont,
                               &metrics.lfMenuFont, &metrics.lfStatusFont, &metrics.lfMessageFont})
            lstrcpynW(font->lfFaceName, argv[2], LF_FACESIZE);
        LOGFONTW icon{};
        SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0);
        lstrcpynW(icon.lfFaceName, argv[2], LF_FACESIZE);
        const UINT keep = SPIF_UPDATEINIFILE | SPIF_SENDCHANGE;
        return SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, keep) &&
                       SystemParametersInfoW(SPI_SETICONTITLELOGFONT, sizeof icon, &icon, keep)
                   ? 0
                   : 1;
    }
    if (command == L"active") {
        wchar_t text[512] = {};
        HWND window = GetForegroundWindow();
        if (!window)
            return 1;
        GetWindowTextW(window, text, 512);
        std::printf("%s\n", utf8(text).c_str());
        return 0;
    }
    if (command == L"popup") {
        HWND popup = nullptr;
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                if (IsWindowVisible(window) && (GetWindowLongW(window, GWL_STYLE) & WS_POPUP) &&
                    !(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION)) {
                    wchar_t cls[256] = {};
                    GetClassNameW(window, cls, 256);
                    // Qt's pop-up windows; tool tips are pop-ups too, but no menu.
                    if (std::wstring(cls).find(L"Popup") != std::wstring::npos &&
                        std::wstring(cls).find(L"ToolTip") == std::wstring::npos) {
                        *reinterpret_cast<HWND*>(data) = window;
                        return FALSE;
                    }
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&popup));
        if (!popup)
            return 1;
        RECT r{};
        GetWindowRect(popup, &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (argc != 3 || (command != L"client" && command != L"window" && command != L"close")) {
        std::fprintf(
            stderr,
            "usage: wintool client|window|close TITLE | popup | active | list | uifont FAMILY | "
            "workarea\n");
        return 2;
    }
    HWND window = visibleWindow(argv[2]);
    if (!window)
        return 1;
    if (command == L"close") {
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (command == L"window") {
        RECT r{};
        GetWindowRect(window, &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    return 0;
}
