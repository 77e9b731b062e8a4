/*
 * Reads the first desktop user's conduits through four library objects and keeps each window's
 * rows tied to the conduits they were loaded for. LoadRoster selects the user, then for each index
 * reads the creator ID, loads the conduit, names it and reads both actions, passing each row to
 * the window's hooks. RowConduits remembers each row's creator ID. Before a row is read again it
 * re-reads the ID at that index and throws RosterChangedError when the conduit is gone or another
 * stands there.
 */
#include "settings/roster.h"

#include "settings/hotsync.h"

#include <array>
#include <exception>
#include <utility>

namespace zelvanta::settings
{

LibraryObjects LibraryObjects::create(Library& library)
{
    return {&library, library.create(LibraryClass::UserManager),
            library.create(LibraryClass::UserData), library.create(LibraryClass::ConduitManager),
            library.create(LibraryClass::ConduitData)};
}

RosterInfo LoadRoster(LibraryObjects& lib, const RosterHooks& hooks)
{
    RosterInfo info;
    UserCount(*lib.userManager);
    info.userId = UserIdAt(*lib.userManager, 0);
    // The user is selected on userData before any action is read, because ReadPermanent and
    // ReadNextSync go through that same object.
    SelectUser(*lib.userData, info.userId);
    UserName(*lib.userData);
    info.count = ConduitCount(*lib.conduitManager);
    for (int i = 0; i < info.count; ++i) {
        if (i >= 1 && hooks.createRow)
            hooks.createRow(i);
        ConduitRow row;
        row.index = i;
        row.creatorId = CreatorIdAt(*lib.conduitManager, i);
        LoadConduit(*lib.conduitData, row.creatorId);
        row.fullName = ConduitFullName(*lib.conduitData);
        row.displayName = FitDisplayName(row.fullName);
        row.permanentAction = ReadPermanent(*lib.userData, row.creatorId);
        row.nextSyncAction = ReadNextSync(*lib.userData, row.creatorId);
        if (hooks.presentRow)
            hooks.presentRow(row);
    }
    return info;
}

std::string FitDisplayName(const std::string& name)
{
    // Walk UTF-8 characters: a lead byte is anything but 10xxxxxx.
    std::size_t chars = 0;
    std::size_t pos = 0;
    while (pos < name.size()) {
        // Returns at the start of the 16th character, so a longer name keeps exactly its first 15.
        if (chars == DisplayNameLength)
            return name.substr(0, pos);
        ++pos;
        while (pos < name.size() && (static_cast<unsigned char>(name[pos]) & 0xC0) == 0x80)
            ++pos;
        ++chars;
    }
    // Shorter names are padded on the right: "To Do", 5 characters, gets 10 spaces, and an empty
    // name becomes 15 spaces.
    return name + std::string(DisplayNameLength - chars, ' ');
}

std::string ConduitFullName(Dispatch& conduitData)
{
    static const std::array<std::pair<const char*, const char*>, 5> table{{
        {"memo", "MemoPad"},
        {"date", "Date Book"},
        {"addr", "Address Book"},
        {"todo", "To Do"},
        {"SpId", "SplashID"},
    }};
    // CreatorIdText is asked again for each entry until one matches; any other creator falls back
    // to the library's own name.
    for (const auto& [creator, name] : table) {
        if (CreatorIdText(conduitData) == creator)
            return name;
    }
    return ConduitName(conduitData);
}

std::int32_t RowConduits::creatorIdAt(LibraryObjects& lib, int index) const
{
    // at() throws std::out_of_range for a row never added, before any library call. The name and
    // creator text are prepared first so that the errors below can carry them.
    const Row& expected = m_rows.at(std::size_t(index));
    const std::string name = nameAt(index);
    const std::string creator = unpackCreatorId(expected.creatorId);
    std::int32_t creatorId = 0;
    try {
        creatorId = CreatorIdAt(*lib.conduitManager, index);
    } catch (const HotSyncError&) {
        // Past the end now: the conduit was removed. Any other failure is the one to report,
        // even when the count cannot be read either.
        const std::exception_ptr failure = std::current_exception();
        std::int32_t count = 0;
        try {
            count = ConduitCount(*lib.conduitManager);
        } catch (const HotSyncError&) {
            std::rethrow_exception(failure);
        }
        // Example: four rows were loaded and the conduit at index 3 is gone, so the count is now
        // 3. Since 3 < 3 fails, the row is reported as removed instead of the read failure being
        // rethrown.
        if (index < count)
            throw;
        throw RosterChangedError(Reason::ConduitRemoved, {name, creator});
    }
    if (creatorId != expected.creatorId)
        throw RosterChangedError(Reason::ConduitMoved, {name, creator, std::to_string(index + 1),
                                                        unpackCreatorId(creatorId)});
    return creatorId;
}

std::string RowConduits::nameAt(int row) const
{
    std::string name = m_rows.at(std::size_t(row)).displayName;
    // For a name of only spaces, npos + 1 wraps to 0, so the whole string is erased and the name
    // comes back empty.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

void RowConduits::verify(LibraryObjects& lib) const
{
    for (int i = 0; i < size(); ++i)
        creatorIdAt(lib, i);
}

std::int32_t RowConduits::address(LibraryObjects& lib, int row) const
{
    std::int32_t creatorId = creatorIdAt(lib, row);
    LoadConduit(*lib.conduitData, creatorId);
    return creatorId;
}

std::vector<StoredActions> ReadActions(LibraryObjects& lib, const RowConduits& rows)
{
    std::vector<StoredActions> actions;
    actions.reserve(std::size_t(rows.size()));
    // A row that fails address throws out of the loop, so no partial list is ever returned.
    for (int i = 0; i < rows.size(); ++i) {
        std::int32_t creatorId = rows.address(lib, i); // passed by reference
        StoredActions a;
        a.permanent = ReadPermanent(*lib.userData, creatorId);
        a.nextSync = ReadNextSync(*lib.userData, creatorId);
        actions.push_back(a);
    }
    return actions;
}

} // namespace zelvanta::settings
