// Stand-in for the handheld maker's HotSync control library: its five classes, reached by DISPID,
// over the HotSync configuration file.
#pragma once

#include "platform/palmcntl/store.h"
#include "settings/dispatch.h"

#include <QString>

#include <functional>
#include <memory>

namespace zelvanta::palmcntl
{

// Presents the HotSync log: its text (empty when there is none yet) and the file it came from.
using LogPresenter = std::function<void(const QString& text, const QString& path)>;

class PalmCntlLibrary : public settings::Library
{
public:
    explicit PalmCntlLibrary(QString configPath = HotSyncStore::defaultPath());

    std::unique_ptr<settings::Dispatch> create(settings::LibraryClass cls) override;

    void setLogPresenter(LogPresenter presenter) { m_presenter = std::move(presenter); }
    HotSyncStore& store() { return *m_store; }

private:
    std::shared_ptr<HotSyncStore> m_store;
    LogPresenter m_presenter;
};

// Reads the HotSync log; empty when it does not exist yet. Throws HotSyncError when unreadable.
QString readHotSyncLog(const QString& path);

} // namespace zelvanta::palmcntl
