#include "settings/choices.h"

#include "settings/hotsync.h"
#include "settings/messages.h"

#include <algorithm>

namespace zelvanta::settings
{

WritesPutBackError::WritesPutBackError(const HotSyncError& failure, int saved,
                                       std::vector<std::string> stayChanged)
    : HotSyncError(failure), m_saved(saved), m_stayChanged(std::move(stayChanged))
{
    std::string names;
    for (const std::string& name : m_stayChanged)
        names += (names.empty() ? "" : ", ") + name;
    m_text = std::string(HotSyncError::what()) + " " +
             fill(putBackSentence(!m_stayChanged.empty()), {std::to_string(m_saved), names});
}

namespace
{

// One write of an OK, and what it replaced.
struct Write {
    int row;
    std::int32_t creatorId;
    bool permanent;
    SyncAction action;
    SyncAction before;
};

void write(LibraryObjects& lib, const Write& w, SyncAction action)
{
    std::int32_t creatorId = w.creatorId;
    if (w.permanent)
        WritePermanent(*lib.userData, creatorId, action);
    else
        WriteNextSync(*lib.userData, creatorId, action);
}

// Writes back, last first, what the writes made so far replaced; the names of the conduits that
// keep a new action. "Not set" cannot be written, so it cannot be put back either.
std::vector<std::string> putBack(LibraryObjects& lib, const RowConduits& rows,
                                 const std::vector<Write>& made)
{
    std::vector<std::string> stayChanged;
    for (auto w = made.rbegin(); w != made.rend(); ++w) {
        bool back = w->before != SyncAction::NotSet;
        if (back) {
            try {
                rows.address(lib, w->row);
                write(lib, *w, w->before);
            } catch (const HotSyncError&) {
                back = false;
            }
        }
        const std::string name = rows.nameAt(w->row);
        if (!back && std::find(stayChanged.begin(), stayChanged.end(), name) == stayChanged.end())
            stayChanged.push_back(name);
    }
    std::reverse(stayChanged.begin(), stayChanged.end());
    return stayChanged;
}

} // namespace

void WriteChoices(LibraryObjects& lib, const RowConduits& rows,
                  const std::vector<RowChoice>& choices)
{
    // Checked inside the scope: where it is a transaction, nobody changes the conduits between
    // the check and the writes.
    std::unique_ptr<WriteScope> scope = lib.library ? lib.library->beginWrites() : nullptr;
    rows.verify(lib);
    if (scope) {
        for (const RowChoice& choice : choices) {
            std::int32_t creatorId = rows.address(lib, choice.row);
            if (choice.permanent)
                WritePermanent(*lib.userData, creatorId, *choice.permanent);
            if (choice.nextSync)
                WriteNextSync(*lib.userData, creatorId, *choice.nextSync);
        }
        scope->commit();
        return;
    }

    // No transactions: what each write will replace is read first, here, not taken from the
    // window (another program may have changed it since), so that a failure part-way can put
    // back what this OK wrote.
    std::vector<Write> planned;
    for (const RowChoice& choice : choices) {
        std::int32_t creatorId = rows.address(lib, choice.row);
        if (choice.permanent)
            planned.push_back({choice.row, creatorId, true, *choice.permanent,
                               ReadPermanent(*lib.userData, creatorId)});
        if (choice.nextSync)
            planned.push_back({choice.row, creatorId, false, *choice.nextSync,
                               ReadNextSync(*lib.userData, creatorId)});
    }
    std::vector<Write> made;
    int lastRow = -1;
    for (const Write& w : planned) {
        try {
            if (w.row != lastRow)
                rows.address(lib, w.row);
            lastRow = w.row;
            write(lib, w, w.action);
        } catch (const HotSyncError& failure) {
            if (made.empty())
                throw;
            int saved = 0;
            for (std::size_t i = 0; i < made.size(); ++i)
                saved += i == 0 || made[i].row != made[i - 1].row;
            throw WritesPutBackError(failure, saved, putBack(lib, rows, made));
        }
        made.push_back(w);
    }
}

void StoreDefaults(LibraryObjects& lib, const std::vector<ConduitRow>& rows)
{
    std::unique_ptr<WriteScope> scope;
    for (const ConduitRow& row : rows) {
        if (row.permanentAction != SyncAction::NotSet)
            continue;
        if (!scope && lib.library)
            scope = lib.library->beginWrites();
        // Read again inside the scope: what the HotSync side set since the load wins over a
        // default.
        std::int32_t creatorId = row.creatorId;
        if (ReadPermanent(*lib.userData, creatorId) != SyncAction::NotSet)
            continue;
        const bool pending = ReadNextSync(*lib.userData, creatorId) != SyncAction::NotSet;
        WritePermanent(*lib.userData, creatorId, DefaultAction);
        if (!pending)
            WriteNextSync(*lib.userData, creatorId, DefaultAction);
    }
    if (scope)
        scope->commit();
}

} // namespace zelvanta::settings
