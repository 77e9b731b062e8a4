// What a test can ask of the fake HotSync control library beyond its COM classes: set up its
// desktop, read back the calls it received and the actions it holds, make a call fail.
// The functions are plain exports of palmcntl_fake.dll, reached through GetProcAddress, so the
// test shares the very desktop its COM objects use.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

extern "C" {
// Empties the desktop and the call log.
using FakeResetFn = void (*)();
using FakeAddUserFn = void (*)(int id, const wchar_t* name);
// `creator` is four characters; the actions are stored as they are given.
using FakeAddConduitFn = void (*)(const char* creator, const wchar_t* name, int permanent,
                                  int nextSync);
// The stored action of the first desktop user (`which` 0 permanent, 1 next sync); -2 when unknown.
using FakeActionFn = int (*)(const char* creator, int which);
// Writes the call log (UTF-8, one call a line) into `buffer`; returns the length it needs.
using FakeCallLogFn = int (*)(char* buffer, int size);
// Writes the conduits into `buffer` as lines "CREATOR\tPERMANENT\tNEXT\tNAME" (UTF-8); returns the
// length it needs.
using FakeListFn = int (*)(char* buffer, int size);
// The next call of `dispId` fails with `description` (nullptr: stop failing).
using FakeFailNextFn = void (*)(int dispId, const wchar_t* description);
// Of the writes (property puts) from now on, the `first`-th (from 1) and the `count` - 1 after it
// fail with `description` (nullptr: stop failing).
using FakeFailWritesFn = void (*)(int first, int count, const wchar_t* description);
// COM objects of the fake alive now.
using FakeLiveObjectsFn = int (*)();
}

class FakeControl
{
public:
    // Loads the fake from beside the test program (the same module COM loads).
    FakeControl();
    ~FakeControl();

    FakeResetFn reset = nullptr;
    FakeAddUserFn addUser = nullptr;
    FakeAddConduitFn addConduit = nullptr;
    FakeActionFn action = nullptr;
    FakeCallLogFn callLogRaw = nullptr;
    FakeListFn listRaw = nullptr;
    FakeFailNextFn failNext = nullptr;
    FakeFailWritesFn failWrites = nullptr;
    FakeLiveObjectsFn liveObjects = nullptr;

    std::vector<std::string> callLog() const;
    std::vector<std::string> list() const;
    HMODULE module() const { return m_dll; }

private:
    HMODULE m_dll = nullptr;
};
