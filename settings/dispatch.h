// The one interface through which the HotSync control library is reached: by DISPID alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelvanta::settings
{

enum class CallKind { PropertyGet, PropertyPut, Method };

// What a call passes or answers: nothing, a 32-bit signed integer, or a text (UTF-8).
using Value = std::variant<std::monostate, std::int32_t, std::string>;

struct Arg {
    Value value;
    bool byRef = false; // the callee may write a new value back
};

using Args = std::vector<Arg>;

class Dispatch
{
public:
    virtual ~Dispatch() = default;
    virtual Value invoke(std::int32_t dispId, CallKind kind, Args& args) = 0;
};

enum class LibraryClass { UserManager, UserData, ConduitManager, ConduitData, HotSyncApi };

std::string_view libraryClassName(LibraryClass cls);

// Writes that make one decision (one OK). Where the library can, they are committed together:
// kept all or none, and seen by other programs all at once. Ended without commit(), none is kept.
class WriteScope
{
public:
    virtual ~WriteScope() = default;
    virtual void commit() = 0;
};

// Creates instances of the library's classes; each window holds its own.
class Library
{
public:
    virtual ~Library() = default;
    virtual std::unique_ptr<Dispatch> create(LibraryClass cls) = 0;
    // Opens a scope for the writes that follow, through any of this library's objects; null
    // where the library has no such thing and each write stands alone.
    virtual std::unique_ptr<WriteScope> beginWrites() { return nullptr; }
};

} // namespace zelvanta::settings
