/*
 * Maps each library class and DISPID to a named operation, and wraps every operation the windows
 * use as one call through Dispatch::invoke. Every call passes through the local invoke(), which
 * stamps any HotSyncError the library throws with the operation being done before rethrowing it.
 * asInt and asText then check the answer's kind and turn a mismatch into a NoAnswer error for that
 * same operation. Calls that take a user or creator ID pass it by reference as the first argument,
 * ahead of any extra ones, and copy back the integer the callee left there.
 */
#include "settings/hotsync.h"

#include "settings/hotsync_error.h"
#include "settings/messages.h"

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
    // A value outside the five enumerators matches no case and falls through to "?".
    return "?";
}

// The class is checked before the DISPID because the same number means different things per class:
// 5 is UserIdAt on UserManager, CreatorIdAt on ConduitManager and ConduitName on ConduitData. The
// call kind matters only for UserData's 16 and 17, where PropertyPut is a write and any other kind
// a read; e.g. (UserData, 16, PropertyGet) gives ReadPermanent.
Operation operationOf(LibraryClass cls, std::int32_t dispId, CallKind kind)
{
    const bool put = kind == CallKind::PropertyPut;
    switch (cls) {
    case LibraryClass::UserManager:
        if (dispId == dispid::UserManagerCount)
            return Operation::UserCount;
        if (dispId == dispid::UserManagerUserId)
            return Operation::UserIdAt;
        break;
    case LibraryClass::UserData:
        if (dispId == dispid::UserDataName)
            return Operation::UserName;
        if (dispId == dispid::UserDataSelect)
            return Operation::SelectUser;
        if (dispId == dispid::UserDataPermanent)
            return put ? Operation::WritePermanent : Operation::ReadPermanent;
        if (dispId == dispid::UserDataNextSync)
            return put ? Operation::WriteNextSync : Operation::ReadNextSync;
        break;
    case LibraryClass::ConduitManager:
        if (dispId == dispid::ConduitManagerCount)
            return Operation::ConduitCount;
        if (dispId == dispid::ConduitManagerCreatorId)
            return Operation::CreatorIdAt;
        break;
    case LibraryClass::ConduitData:
        if (dispId == dispid::ConduitDataLoad)
            return Operation::LoadConduit;
        if (dispId == dispid::ConduitDataCreatorText)
            return Operation::CreatorIdText;
        if (dispId == dispid::ConduitDataName)
            return Operation::ConduitName;
        break;
    case LibraryClass::HotSyncApi:
        if (dispId == dispid::HotSyncApiShowLog)
            return Operation::ShowLog;
        break;
    }
    return Operation::Unknown;
}

std::string callName(LibraryClass cls, std::int32_t dispId, CallKind kind)
{
    const Operation op = operationOf(cls, dispId, kind);
    if (op != Operation::Unknown)
        return std::string(operationName(op));
    // An unknown pair, e.g. (ConduitData, 99), is named "ConduitData DISPID 99".
    return std::string(libraryClassName(cls)) + " DISPID " + std::to_string(dispId);
}

namespace
{

HotSyncError noAnswer(Operation operation, const char* expected)
{
    // The error is built here and thrown by the caller, so asInt and asText can throw it from
    // inside their own checks.
    HotSyncError e(Reason::NoAnswer, {}, expected);
    e.setOperation(operation);
    return e;
}

std::int32_t asInt(const Value& v, Operation operation)
{
    // An answer of the other kind, or none at all (monostate), is not converted: it throws.
    if (const auto* i = std::get_if<std::int32_t>(&v))
        return *i;
    throw noAnswer(operation, "no number");
}

std::string asText(const Value& v, Operation operation)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    throw noAnswer(operation, "no text");
}

Value invoke(Dispatch& d, Operation operation, std::int32_t id, CallKind kind, Args& args)
{
    try {
        return d.invoke(id, kind, args);
    } catch (HotSyncError& e) {
        e.setOperation(operation);
        throw;
    }
}

Value call(Dispatch& d, Operation operation, std::int32_t id, CallKind kind, Args args = {})
{
    // Args is taken by value so callers can pass braced temporaries such as {{index}}; invoke
    // needs an lvalue because the callee may write into it.
    return invoke(d, operation, id, kind, args);
}

// Passes `ref` by reference and copies back what the callee left in it.
Value callByRef(Dispatch& d, Operation operation, std::int32_t id, CallKind kind, std::int32_t& ref,
                Args extra = {})
{
    Args args;
    // The reference argument must stay first: the copy-back below reads args.front().
    args.push_back({ref, true});
    for (auto& a : extra)
        args.push_back(std::move(a));
    Value result = invoke(d, operation, id, kind, args);
    // If the callee left a non-integer there, or nothing, `ref` keeps its old value.
    if (const auto* back = std::get_if<std::int32_t>(&args.front().value))
        ref = *back;
    return result;
}

} // namespace

std::int32_t UserCount(Dispatch& userManager)
{
    return asInt(
        call(userManager, Operation::UserCount, dispid::UserManagerCount, CallKind::PropertyGet),
        Operation::UserCount);
}

std::int32_t UserIdAt(Dispatch& userManager, std::int32_t index)
{
    return asInt(call(userManager, Operation::UserIdAt, dispid::UserManagerUserId,
                      CallKind::PropertyGet, {{index}}),
                 Operation::UserIdAt);
}

void SelectUser(Dispatch& userData, std::int32_t& userId)
{
    // The answer is discarded; only the possibly rewritten userId is kept.
    callByRef(userData, Operation::SelectUser, dispid::UserDataSelect, CallKind::Method, userId);
}

std::string UserName(Dispatch& userData)
{
    return asText(call(userData, Operation::UserName, dispid::UserDataName, CallKind::PropertyGet),
                  Operation::UserName);
}

std::int32_t ConduitCount(Dispatch& conduitManager)
{
    return asInt(call(conduitManager, Operation::ConduitCount, dispid::ConduitManagerCount,
                      CallKind::PropertyGet),
                 Operation::ConduitCount);
}

std::int32_t CreatorIdAt(Dispatch& conduitManager, std::int32_t index)
{
    return asInt(call(conduitManager, Operation::CreatorIdAt, dispid::ConduitManagerCreatorId,
                      CallKind::PropertyGet, {{index}}),
                 Operation::CreatorIdAt);
}

std::int32_t LoadConduit(Dispatch& conduitData, std::int32_t& creatorId)
{
    // The creatorId may come back rewritten by the library, and the answer must be a number or
    // NoAnswer is thrown.
    return asInt(callByRef(conduitData, Operation::LoadConduit, dispid::ConduitDataLoad,
                           CallKind::Method, creatorId),
                 Operation::LoadConduit);
}

std::string CreatorIdText(Dispatch& conduitData)
{
    return asText(call(conduitData, Operation::CreatorIdText, dispid::ConduitDataCreatorText,
                       CallKind::PropertyGet),
                  Operation::CreatorIdText);
}

std::string ConduitName(Dispatch& conduitData)
{
    return asText(
        call(conduitData, Operation::ConduitName, dispid::ConduitDataName, CallKind::PropertyGet),
        Operation::ConduitName);
}

SyncAction ReadPermanent(Dispatch& userData, std::int32_t& creatorId)
{
    // The answered integer becomes a SyncAction directly, with no check here that it names one of
    // its values.
    return SyncAction(asInt(callByRef(userData, Operation::ReadPermanent, dispid::UserDataPermanent,
                                      CallKind::PropertyGet, creatorId),
                            Operation::ReadPermanent));
}

void WritePermanent(Dispatch& userData, std::int32_t& creatorId, SyncAction action)
{
    // The action's code goes second, after the creatorId that is passed by reference.
    callByRef(userData, Operation::WritePermanent, dispid::UserDataPermanent, CallKind::PropertyPut,
              creatorId, {{code(action)}});
}

SyncAction ReadNextSync(Dispatch& userData, std::int32_t& creatorId)
{
    return SyncAction(asInt(callByRef(userData, Operation::ReadNextSync, dispid::UserDataNextSync,
                                      CallKind::PropertyGet, creatorId),
                            Operation::ReadNextSync));
}

void WriteNextSync(Dispatch& userData, std::int32_t& creatorId, SyncAction action)
{
    callByRef(userData, Operation::WriteNextSync, dispid::UserDataNextSync, CallKind::PropertyPut,
              creatorId, {{code(action)}});
}

void ShowLog(Dispatch& hotSyncApi, std::int32_t arg)
{
    // ShowLog's answer, whatever its kind, is ignored, so it never raises NoAnswer.
    call(hotSyncApi, Operation::ShowLog, dispid::HotSyncApiShowLog, CallKind::Method, {{arg}});
}

} // namespace zelvanta::settings
