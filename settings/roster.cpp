#include "roster.h"

#include "hotsync.h"

#include <array>
#include <utility>

namespace zelvanta
{

LibraryObjects LibraryObjects::create(Library& library)
{
    return {library.create(LibraryClass::UserManager), library.create(LibraryClass::UserData),
            library.create(LibraryClass::ConduitManager),
            library.create(LibraryClass::ConduitData)};
}

RosterInfo LoadRoster(LibraryObjects& lib, const RosterHooks& hooks)
{
    RosterInfo info;
    UserCount(*lib.userManager);
    info.userId = UserIdAt(*lib.userManager, 0);
    SelectUser(*lib.userData, info.userId);
    UserName(*lib.userData);
    info.count = ConduitCount(*lib.conduitManager);
    for (int i = 0; i < info.count; ++i) {
        if (i >= 1 && hooks.createRow)
            hooks.createRow(i);
        ConduitRow row;
        row.index = static_cast<std::int16_t>(i);
        row.creatorId = CreatorIdAt(*lib.conduitManager, i);
        LoadConduit(*lib.conduitData, row.creatorId);
        row.displayName = ConduitDisplayName(*lib.conduitData);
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
        if (chars == DisplayNameLength)
            return name.substr(0, pos);
        ++pos;
        while (pos < name.size() && (static_cast<unsigned char>(name[pos]) & 0xC0) == 0x80)
            ++pos;
        ++chars;
    }
    return name + std::string(DisplayNameLength - chars, ' ');
}

std::string ConduitDisplayName(Dispatch& conduitData)
{
    static const std::array<std::pair<const char*, const char*>, 5> table{{
        {"memo", "MemoPad"},
        {"date", "Date Book"},
        {"addr", "Address Book"},
        {"todo", "To Do"},
        {"SpId", "SplashID"},
    }};
    for (const auto& [creator, name] : table) {
        if (CreatorIdText(conduitData) == creator)
            return FitDisplayName(name);
    }
    return FitDisplayName(ConduitName(conduitData));
}

std::int32_t AddressConduit(LibraryObjects& lib, int index)
{
    std::int32_t creatorId = CreatorIdAt(*lib.conduitManager, index);
    LoadConduit(*lib.conduitData, creatorId);
    return creatorId;
}

std::int32_t AddressKnownConduit(LibraryObjects& lib, int index, std::int32_t expected,
                                 const std::string& shownName)
{
    std::string trimmed = shownName;
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    const std::string row = "\"" + trimmed + "\" (" + unpackCreatorId(expected) + ")";
    std::int32_t creatorId = 0;
    try {
        creatorId = CreatorIdAt(*lib.conduitManager, index);
    } catch (const HotSyncError&) {
        // Past the end now: the conduit was removed. Anything else goes on to the caller.
        if (index < ConduitCount(*lib.conduitManager))
            throw;
        throw RosterChangedError("The HotSync conduits changed while this window was open: " + row +
                                 " is no longer installed.");
    }
    if (creatorId != expected)
        throw RosterChangedError("The HotSync conduits changed while this window was open: " + row +
                                 " is no longer at place " + std::to_string(index + 1) + "; \"" +
                                 unpackCreatorId(creatorId) + "\" is there now.");
    LoadConduit(*lib.conduitData, creatorId);
    return creatorId;
}

std::int32_t packCreatorId(const std::string& fourChars)
{
    std::uint32_t v = 0;
    for (char c : fourChars.substr(0, 4))
        v = (v << 8) | static_cast<unsigned char>(c);
    return static_cast<std::int32_t>(v);
}

std::string unpackCreatorId(std::int32_t id)
{
    const auto v = static_cast<std::uint32_t>(id);
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
    return s;
}

} // namespace zelvanta
