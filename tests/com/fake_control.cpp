/*
 * Loads palmcntl_fake.dll for the life of a FakeControl and binds each of its nine exports to a
 * function-pointer member. A missing library or export ends the process with exit code 2. The two
 * text exports are turned into vectors of lines.
 */
#include "tests/com/fake_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

template <class Fn> void bind(HMODULE dll, Fn& fn, const char* name)
{
    // GetProcAddress yields a generic procedure pointer, so it is cast through void* to the
    // member's exact function type.
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    if (!fn) {
        std::fprintf(stderr, "palmcntl_fake.dll has no %s\n", name);
        std::exit(2);
    }
}

} // namespace

FakeControl::FakeControl() : m_dll(LoadLibraryW(L"palmcntl_fake.dll"))
{
    if (!m_dll) {
        std::fprintf(stderr, "palmcntl_fake.dll cannot be loaded (error %lu)\n", GetLastError());
        std::exit(2);
    }
    bind(m_dll, reset, "FakeReset");
    bind(m_dll, addUser, "FakeAddUser");
    bind(m_dll, addConduit, "FakeAddConduit");
    bind(m_dll, action, "FakeAction");
    bind(m_dll, callLogRaw, "FakeCallLog");
    bind(m_dll, listRaw, "FakeList");
    bind(m_dll, failNext, "FakeFailNext");
    bind(m_dll, failWrites, "FakeFailWrites");
    bind(m_dll, liveObjects, "FakeLiveObjects");
}

FakeControl::~FakeControl()
{
    FreeLibrary(m_dll);
}

namespace
{

// One string per line of what `read` writes; the text is read whole, then split.
std::vector<std::string> lines(FakeCallLogFn read)
{
    // The first call, with no buffer, returns the length needed including the terminating null.
    // Trimming to strlen drops that null. Only text ending in '\n' becomes a line.
    std::string text(std::size_t(read(nullptr, 0)), '\0');
    read(text.data(), int(text.size()));
    text.resize(std::strlen(text.c_str()));
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

} // namespace

std::vector<std::string> FakeControl::callLog() const
{
    return lines(callLogRaw);
}

std::vector<std::string> FakeControl::list() const
{
    return lines(listRaw);
}
