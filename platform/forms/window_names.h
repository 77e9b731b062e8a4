// The program's windows, by the names they are reached by: declared here once.
#pragma once

#include <QString>

namespace zelvanta::window
{

inline const QString Simple = QStringLiteral("Simple");
inline const QString FrmAdv = QStringLiteral("FrmAdv");
inline const QString FrmInfo = QStringLiteral("FrmInfo");
inline const QString FrmAbout = QStringLiteral("FrmAbout");
// The stand-in library's own: its HotSync log, and the notice that the log is empty.
inline const QString HotSyncLog = QStringLiteral("HotSyncLog");
inline const QString HotSyncLogEmpty = QStringLiteral("HotSyncLogEmpty");

} // namespace zelvanta::window
