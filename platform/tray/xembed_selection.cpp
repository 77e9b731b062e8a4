/*
 * Follows who owns the X11 selection _NET_SYSTEM_TRAY_S<screen> on the root window of the screen
 * Qt opened, which an XEmbed tray holds while it runs. The constructor checks XFixes, interns the
 * atom, asks to be told of owner changes and reads the owner of the moment. From then on a native
 * event filter catches XFixes selection-notify events for that atom, updates m_owned and emits
 * ownedChanged only when it flips. If any step fails, m_atom stays zero and no filter is
 * installed.
 */
#include "platform/tray/xembed_selection.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

namespace zelvanta::tray
{

namespace
{

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// xcb hands out replies allocated with malloc, so they are released with free.
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// The screen Qt opened: the one $DISPLAY names, as Qt takes it.
int screenNumber()
{
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    const bool parsed = xcb_parse_display(nullptr, &host, &display, &screen) != 0;
    std::free(host);
    // A $DISPLAY that cannot be parsed falls back to screen 0.
    return parsed ? screen : 0;
}

} // namespace

XEmbedSelection::XEmbedSelection(QObject* parent) : QObject(parent)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return;
    // XFixes answers nothing before the client has said which version it speaks.
    Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    if (!version)
        return;

    const int screen = screenNumber();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stops at the last screen if the number is too high: screen 2 with two roots takes one step,
    // leaving rem at 1, and lands on the second root.
    for (int n = screen; n > 0 && it.rem > 1; --n)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.constData()), nullptr));
    if (!atom)
        return;

    // XFixes event codes are offsets from the base the server assigned to the extension.
    m_notifyEvent = std::uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // A tray that ends without giving the selection up (killed) is reported too.
    xcb_xfixes_select_selection_input(c, root, atom->atom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    // No reply counts as no owner.
    m_owned = owner && owner->owner != XCB_NONE;
    m_atom = atom->atom;
}

XEmbedSelection::~XEmbedSelection()
{
    // The filter was installed only on the path that set m_atom.
    if (m_atom && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XEmbedSelection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client; masking it lets those match too.
    if ((event->response_type & ~0x80) != m_notifyEvent)
        return false;
    const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
    if (notify->selection != m_atom)
        return false;
    const bool owned = notify->owner != XCB_NONE;
    if (owned != m_owned) {
        m_owned = owned;
        Q_EMIT ownedChanged(owned);
    }
    return false; // Qt's own tray icon docks in a new tray by itself
}

} // namespace zelvanta::tray
