// Which notification area the desktop offers, asked as Qt's own tray asks it.
#pragma once

namespace zelvanta::tray
{

// True when a StatusNotifier watcher with a host is on the session bus (KDE Plasma, XFCE, LXQt,
// GNOME with the AppIndicator extension): Qt then hands its tray icon to that host over D-Bus
// instead of docking it by XEmbed.
bool statusNotifierHostRegistered();

} // namespace zelvanta::tray
