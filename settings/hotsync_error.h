// A library call that cannot be honoured, as data: which operation, why, on which file, and the
// library's own words. The sentences a user reads are made from it in one place (messages.h).
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace zelvanta::settings
{

// The library operations, by the names the windows call them.
enum class Operation {
    Unknown,
    UserCount,
    UserIdAt,
    SelectUser,
    UserName,
    ConduitCount,
    CreatorIdAt,
    LoadConduit,
    CreatorIdText,
    ConduitName,
    ReadPermanent,
    WritePermanent,
    ReadNextSync,
    WriteNextSync,
    ShowLog,
};

// Why a call failed, as far as the library can tell.
enum class Reason {
    LibraryFailed, // the library's own words (detail) are all there is
    NoAnswer,      // the library answered something else than the call returns
    BadCall,       // a member or argument the library does not have
    NoSuchUser,    // %1: the user's identifier or index
    NoUserSelected,
    NoSuchConduit, // %1: the creator ID, or the index
    NoConduitLoaded,
    BadAction,    // %1: the action code
    NotInstalled, // no control library on this computer
    Unreadable,   // the configuration cannot be read
    Unwritable,   // ... cannot be written
    ReadOnly,
    DiskFull,
    Busy,      // %1: seconds waited
    NotAStore, // a file that is not a HotSync configuration
    NewerVersion,
    Damaged,
    Unparsable,
    LogUnreadable,
    LogUnwritable,
    ConduitRemoved, // %1: the name the window shows, %2: its creator ID
    ConduitMoved,   // %1, %2 as above, %3: the row's place, %4: the creator ID there now
    ConduitExists,  // %1: the creator ID
    NoUsers,        // the configuration lists no desktop user
    Exposed,        // another user could change the configuration or a folder above it
    LogExposed,     // ... the HotSync log
    SyncNotLogged,  // a HotSync was committed but its lines are not (all) in the log
    // The COM library on Windows:
    ComUnavailable, // COM cannot start on this thread
    NotRegistered,  // %1: the type library's name, %2: the variable that can name the classes
    NotTheLibrary,  // %1: the type library's name, %2: the class it lacks
    BadClassId,     // %1: the variable, %2: its entry, %3: the class named there
    UnknownClass,   // %1: the variable, %2: the name there
    CannotCreate,   // %1: the class
    WrongBitness,   // %1: the bitness the library is registered for, %2: this program's
};

class HotSyncError : public std::exception
{
public:
    // `args` fill the reason's sentence (%1, %2, ...); `detail` is the library's or the system's
    // own words, shown as they are; `path` the file concerned, where there is one.
    explicit HotSyncError(Reason reason, std::vector<std::string> args = {},
                          std::string detail = {}, std::string path = {});

    Operation operation() const { return m_operation; }
    // The operation is named where the call was made; the first one named stays.
    void setOperation(Operation operation);
    Reason reason() const { return m_reason; }
    const std::vector<std::string>& args() const { return m_args; }
    const std::string& detail() const { return m_detail; }
    const std::string& path() const { return m_path; }
    void setPath(std::string path);

    // The whole message in English, on one line: for command-line tools and logs.
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    void compose();

    Operation m_operation = Operation::Unknown;
    Reason m_reason;
    std::vector<std::string> m_args;
    std::string m_detail;
    std::string m_path;
    std::string m_text;
};

} // namespace zelvanta::settings
