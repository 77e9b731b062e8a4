// A double of the HotSync control library that records every call and answers from a small
// scripted desktop, so a test can check the exact calls a window makes.
#pragma once

#include "settings/dispatch.h"
#include "settings/hotsync_error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelvanta::testing
{

struct RecordedCall {
    settings::LibraryClass cls;
    std::int32_t dispId;
    settings::CallKind kind;
    std::vector<settings::Arg> args;
    // "WriteNextSync(&memo, 3)": the operation's name, by-reference arguments marked with &,
    // creator IDs shown as their four characters.
    std::string text() const;
};

struct ScriptedConduit {
    std::string creator; // four characters
    std::string name;
    std::int32_t permanent = -1;
    std::int32_t next = -1;
};

class RecordingLibrary : public settings::Library
{
public:
    RecordingLibrary() = default;
    explicit RecordingLibrary(std::vector<ScriptedConduit> c) : conduits(std::move(c)) {}

    std::unique_ptr<settings::Dispatch> create(settings::LibraryClass cls) override;
    // Records where a scope of writes began and how it ended, among the calls.
    std::unique_ptr<settings::WriteScope> beginWrites() override;

    std::vector<std::string> callTexts() const;
    // Only the writes (property puts), as text.
    std::vector<std::string> writeTexts() const;
    void clearCalls()
    {
        calls.clear();
        scopes.clear();
    }

    ScriptedConduit& conduit(const std::string& creator);

    // The scripted desktop: one user, these conduits in index order.
    std::int32_t userId = 7;
    std::string userName = "Test User";
    std::vector<ScriptedConduit> conduits;
    std::vector<RecordedCall> calls;
    // False: only the last call is kept (benchmarks, where a log of every call would weigh as
    // much as the windows measured).
    bool keepCalls = true;
    std::unordered_map<std::int32_t, std::size_t> found; // CreatorId -> where it was last found
    std::vector<std::string> logShown;                   // one entry per ShowLog
    // "begin 4", "commit 12", "dropped 7": what happened to each scope, after how many calls.
    std::vector<std::string> scopes;
    // When it returns true for a call, that call throws HotSyncError("scripted failure").
    std::function<bool(const RecordedCall&)> failWhen;
};

// n conduits "c000", "c001", ... named "Conduit 0", "Conduit 1", ...
std::vector<ScriptedConduit> numberedConduits(int n, std::int32_t permanent = 0,
                                              std::int32_t next = -1);

} // namespace zelvanta::testing
