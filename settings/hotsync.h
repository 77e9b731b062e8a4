// The library operations the windows use, each a thin call by DISPID.
#pragma once

#include "settings/dispatch.h"
#include "settings/hotsync_error.h"
#include "settings/sync_action.h"

#include <cstdint>
#include <string>

namespace zelvanta::settings
{

namespace dispid
{
inline constexpr std::int32_t UserManagerCount = 1;
inline constexpr std::int32_t UserManagerUserId = 5;
inline constexpr std::int32_t UserDataName = 1;
inline constexpr std::int32_t UserDataSelect = 14;
inline constexpr std::int32_t UserDataPermanent = 16;
inline constexpr std::int32_t UserDataNextSync = 17;
inline constexpr std::int32_t ConduitManagerCount = 2;
inline constexpr std::int32_t ConduitManagerCreatorId = 5;
inline constexpr std::int32_t ConduitDataName = 5;
inline constexpr std::int32_t ConduitDataLoad = 13;
inline constexpr std::int32_t ConduitDataCreatorText = 15;
inline constexpr std::int32_t HotSyncApiShowLog = 12;
} // namespace dispid

// The operation that a call by DISPID performs.
Operation operationOf(LibraryClass cls, std::int32_t dispId, CallKind kind);
// Its name, or the class and DISPID where it is none of the library's known operations.
std::string callName(LibraryClass cls, std::int32_t dispId, CallKind kind);

// UserManager 1; the windows read it but do not use it. The stand-in answers the user count.
std::int32_t UserCount(Dispatch& userManager);
std::int32_t UserIdAt(Dispatch& userManager, std::int32_t index);
void SelectUser(Dispatch& userData, std::int32_t& userId);
// UserData 1; read but not used. The stand-in answers the selected user's name.
std::string UserName(Dispatch& userData);

std::int32_t ConduitCount(Dispatch& conduitManager);
std::int32_t CreatorIdAt(Dispatch& conduitManager, std::int32_t index);

std::int32_t LoadConduit(Dispatch& conduitData, std::int32_t& creatorId);
std::string CreatorIdText(Dispatch& conduitData);
std::string ConduitName(Dispatch& conduitData);

SyncAction ReadPermanent(Dispatch& userData, std::int32_t& creatorId);
void WritePermanent(Dispatch& userData, std::int32_t& creatorId, SyncAction action);
SyncAction ReadNextSync(Dispatch& userData, std::int32_t& creatorId);
void WriteNextSync(Dispatch& userData, std::int32_t& creatorId, SyncAction action);

void ShowLog(Dispatch& hotSyncApi, std::int32_t arg = 0);

} // namespace zelvanta::settings
