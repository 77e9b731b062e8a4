#include "settings/choices.h"

#include "settings/hotsync.h"

namespace zelvanta::settings
{

void WriteChoices(LibraryObjects& lib, const RowConduits& rows,
                  const std::vector<RowChoice>& choices)
{
    // Checked inside the scope: where it is a transaction, nobody changes the conduits between
    // the check and the writes.
    std::unique_ptr<WriteScope> scope = lib.library ? lib.library->beginWrites() : nullptr;
    rows.verify(lib);
    for (const RowChoice& choice : choices) {
        std::int32_t creatorId = rows.address(lib, choice.row);
        if (choice.permanent)
            WritePermanent(*lib.userData, creatorId, *choice.permanent);
        if (choice.nextSync)
            WriteNextSync(*lib.userData, creatorId, *choice.nextSync);
    }
    if (scope)
        scope->commit();
}

void StoreDefaults(LibraryObjects& lib, const std::vector<ConduitRow>& rows)
{
    std::unique_ptr<WriteScope> scope;
    for (const ConduitRow& row : rows) {
        if (row.permanentAction != SyncAction::NotSet)
            continue;
        if (!scope && lib.library)
            scope = lib.library->beginWrites();
        std::int32_t creatorId = row.creatorId;
        WritePermanent(*lib.userData, creatorId, DefaultAction);
        if (row.nextSyncAction == SyncAction::NotSet)
            WriteNextSync(*lib.userData, creatorId, DefaultAction);
    }
    if (scope)
        scope->commit();
}

} // namespace zelvanta::settings
