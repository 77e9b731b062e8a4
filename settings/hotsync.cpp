#include "settings/hotsync.h"

#include "settings/hotsync_error.h"

namespace zelvanta::settings
{

std::string_view libraryClassName(LibraryClass cls)
{
    switch (cls) {
    case LibraryClass::UserManager:
        return "UserManager";
    case LibraryClass::UserData:
        return "UserData";
    case LibraryClass::ConduitManager:
        return "ConduitManager";
    case LibraryClass::ConduitData:
        return "ConduitData";
    case LibraryClass::HotSyncApi:
        return "HotSyncApi";
    }
    return "?";
}

std::string operationName(LibraryClass cls, std::int32_t dispId, CallKind kind)
{
    const bool put = kind == CallKind::PropertyPut;
    switch (cls) {
    case LibraryClass::UserManager:
        if (dispId == dispid::UserManagerCount)
            return "UserCount";
        if (dispId == dispid::UserManagerUserId)
            return "UserIdAt";
        break;
    case LibraryClass::UserData:
        if (dispId == dispid::UserDataName)
            return "UserName";
        if (dispId == dispid::UserDataSelect)
            return "SelectUser";
        if (dispId == dispid::UserDataPermanent)
            return put ? "WritePermanent" : "ReadPermanent";
        if (dispId == dispid::UserDataNextSync)
            return put ? "WriteNextSync" : "ReadNextSync";
        break;
    case LibraryClass::ConduitManager:
        if (dispId == dispid::ConduitManagerCount)
            return "ConduitCount";
        if (dispId == dispid::ConduitManagerCreatorId)
            return "CreatorIdAt";
        break;
    case LibraryClass::ConduitData:
        if (dispId == dispid::ConduitDataLoad)
            return "LoadConduit";
        if (dispId == dispid::ConduitDataCreatorText)
            return "CreatorIdText";
        if (dispId == dispid::ConduitDataName)
            return "ConduitName";
        break;
    case LibraryClass::HotSyncApi:
        if (dispId == dispid::HotSyncApiShowLog)
            return "ShowLog";
        break;
    }
    return std::string(libraryClassName(cls)) + " DISPID " + std::to_string(dispId);
}

namespace
{

std::int32_t asInt(const Value& v, const char* operation)
{
    if (const auto* i = std::get_if<std::int32_t>(&v))
        return *i;
    throw HotSyncError(std::string(operation) + ": the library answered no number");
}

std::string asText(const Value& v, const char* operation)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    throw HotSyncError(std::string(operation) + ": the library answered no text");
}

// What the user reads first when an operation fails; the library's own words follow.
const char* failureSentence(std::string_view operation)
{
    if (operation == "UserCount" || operation == "UserIdAt")
        return "Zelvanta could not read the desktop users.";
    if (operation == "SelectUser" || operation == "UserName")
        return "Zelvanta could not select the desktop user.";
    if (operation == "ConduitCount" || operation == "CreatorIdAt")
        return "Zelvanta could not read the list of installed conduits.";
    if (operation == "LoadConduit" || operation == "CreatorIdText" || operation == "ConduitName")
        return "Zelvanta could not read a conduit's name.";
    if (operation == "ReadPermanent" || operation == "ReadNextSync")
        return "Zelvanta could not read a conduit's settings.";
    if (operation == "WritePermanent")
        return "Zelvanta could not save a conduit's permanent setting.";
    if (operation == "WriteNextSync")
        return "Zelvanta could not save a conduit's setting for the next HotSync.";
    if (operation == "ShowLog")
        return "Zelvanta could not show the HotSync log.";
    return "Zelvanta could not reach the HotSync software.";
}

Value invoke(Dispatch& d, const char* operation, std::int32_t id, CallKind kind, Args& args)
{
    try {
        return d.invoke(id, kind, args);
    } catch (HotSyncError& e) {
        // The library's own message stays as it is; the words for the user go with it.
        if (e.summary().empty())
            e.setSummary(failureSentence(operation));
        throw;
    }
}

Value call(Dispatch& d, const char* operation, std::int32_t id, CallKind kind, Args args = {})
{
    return invoke(d, operation, id, kind, args);
}

// Passes `ref` by reference and copies back what the callee left in it.
Value callByRef(Dispatch& d, const char* operation, std::int32_t id, CallKind kind,
                std::int32_t& ref, Args extra = {})
{
    Args args;
    args.push_back({ref, true});
    for (auto& a : extra)
        args.push_back(std::move(a));
    Value result = invoke(d, operation, id, kind, args);
    if (const auto* back = std::get_if<std::int32_t>(&args.front().value))
        ref = *back;
    return result;
}

} // namespace

std::int32_t UserCount(Dispatch& userManager)
{
    return asInt(call(userManager, "UserCount", dispid::UserManagerCount, CallKind::PropertyGet),
                 "UserCount");
}

std::int32_t UserIdAt(Dispatch& userManager, std::int32_t index)
{
    return asInt(
        call(userManager, "UserIdAt", dispid::UserManagerUserId, CallKind::PropertyGet, {{index}}),
        "UserIdAt");
}

void SelectUser(Dispatch& userData, std::int32_t& userId)
{
    callByRef(userData, "SelectUser", dispid::UserDataSelect, CallKind::Method, userId);
}

std::string UserName(Dispatch& userData)
{
    return asText(call(userData, "UserName", dispid::UserDataName, CallKind::PropertyGet),
                  "UserName");
}

std::int32_t ConduitCount(Dispatch& conduitManager)
{
    return asInt(
        call(conduitManager, "ConduitCount", dispid::ConduitManagerCount, CallKind::PropertyGet),
        "ConduitCount");
}

std::int32_t CreatorIdAt(Dispatch& conduitManager, std::int32_t index)
{
    return asInt(call(conduitManager, "CreatorIdAt", dispid::ConduitManagerCreatorId,
                      CallKind::PropertyGet, {{index}}),
                 "CreatorIdAt");
}

std::int32_t LoadConduit(Dispatch& conduitData, std::int32_t& creatorId)
{
    return asInt(
        callByRef(conduitData, "LoadConduit", dispid::ConduitDataLoad, CallKind::Method, creatorId),
        "LoadConduit");
}

std::string CreatorIdText(Dispatch& conduitData)
{
    return asText(
        call(conduitData, "CreatorIdText", dispid::ConduitDataCreatorText, CallKind::PropertyGet),
        "CreatorIdText");
}

std::string ConduitName(Dispatch& conduitData)
{
    return asText(call(conduitData, "ConduitName", dispid::ConduitDataName, CallKind::PropertyGet),
                  "ConduitName");
}

SyncAction ReadPermanent(Dispatch& userData, std::int32_t& creatorId)
{
    return SyncAction(asInt(callByRef(userData, "ReadPermanent", dispid::UserDataPermanent,
                                      CallKind::PropertyGet, creatorId),
                            "ReadPermanent"));
}

void WritePermanent(Dispatch& userData, std::int32_t& creatorId, SyncAction action)
{
    callByRef(userData, "WritePermanent", dispid::UserDataPermanent, CallKind::PropertyPut,
              creatorId, {{code(action)}});
}

SyncAction ReadNextSync(Dispatch& userData, std::int32_t& creatorId)
{
    return SyncAction(asInt(callByRef(userData, "ReadNextSync", dispid::UserDataNextSync,
                                      CallKind::PropertyGet, creatorId),
                            "ReadNextSync"));
}

void WriteNextSync(Dispatch& userData, std::int32_t& creatorId, SyncAction action)
{
    callByRef(userData, "WriteNextSync", dispid::UserDataNextSync, CallKind::PropertyPut, creatorId,
              {{code(action)}});
}

void ShowLog(Dispatch& hotSyncApi, std::int32_t arg)
{
    call(hotSyncApi, "ShowLog", dispid::HotSyncApiShowLog, CallKind::Method, {{arg}});
}

} // namespace zelvanta::settings
