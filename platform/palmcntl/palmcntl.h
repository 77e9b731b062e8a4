// Stand-in for the handheld maker's HotSync control library: its five classes, reached by DISPID,
// over the HotSync configuration file.
#pragma once

#include "platform/palmcntl/hotsync_log.h"
#include "platform/palmcntl/store/store.h"
#include "settings/dispatch.h"

#include <QString>

#include <functional>
#include <memory>

namespace zelvanta::palmcntl
{

// Presents the HotSync log: what of it is shown (empty when there is none yet) and its file.
using LogPresenter = std::function<void(const HotSyncLog& log)>;

class PalmCntlLibrary : public settings::Library
{
public:
    explicit PalmCntlLibrary(QString configPath = HotSyncStore::defaultPath());

    std::unique_ptr<settings::Dispatch> create(settings::LibraryClass cls) override;
    // One write transaction on the store for every write until the scope's commit().
    std::unique_ptr<settings::WriteScope> beginWrites() override;

    void setLogPresenter(LogPresenter presenter) { m_presenter = std::move(presenter); }
    HotSyncStore& store() { return *m_store; }

private:
    std::shared_ptr<HotSyncStore> m_store;
    LogPresenter m_presenter;
};

} // namespace zelvanta::palmcntl
