// Sets up and reads back the fake HotSync control library's desktop from outside the program under
// test, through the fake's own exports (its desktop is shared by every process that loads it).
// Usage:
//   fakectl reset                               empty desktop, empty call log
//   fakectl user ID NAME                        add a desktop user
//   fakectl conduit CREATOR NAME [PERM NEXT]    add a conduit (actions -1 unless given)
//   fakectl list                                CREATOR, PERMANENT, NEXT, NAME (tab separated)
//   fakectl calls                               the call log, one call a line
//   fakectl fail DISPID TEXT                    the next call of DISPID fails with TEXT
//   fakectl failwrites K COUNT TEXT             of the writes from now on, the K-th (from 1) and
//                                               the COUNT - 1 after it fail with TEXT
#include "tests/com/fake_control.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

int usage()
{
    std::fprintf(stderr, "usage: fakectl reset | user ID NAME | conduit CREATOR NAME [PERM NEXT] | "
                         "list | calls | fail DISPID TEXT | failwrites K COUNT TEXT\n");
    return 2;
}

std::string utf8(const std::wstring& s)
{
    if (s.empty())
        return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void print(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        std::printf("%s\n", line.c_str());
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return usage();
    std::vector<std::wstring> args(argv + 1, argv + argc);
    LocalFree(argv);
    const std::wstring& command = args[0];

    FakeControl fake;
    if (command == L"reset" && args.size() == 1) {
        fake.reset();
    } else if (command == L"user" && args.size() == 3) {
        fake.addUser(std::stoi(args[1]), args[2].c_str());
    } else if (command == L"conduit" && (args.size() == 3 || args.size() == 5)) {
        const std::string creator = utf8(args[1]);
        if (creator.size() != 4) {
            std::fprintf(stderr, "fakectl: a creator has exactly 4 characters\n");
            return 2;
        }
        const int permanent = args.size() == 5 ? std::stoi(args[3]) : -1;
        const int next = args.size() == 5 ? std::stoi(args[4]) : -1;
        fake.addConduit(creator.c_str(), args[2].c_str(), permanent, next);
    } else if (command == L"list" && args.size() == 1) {
        print(fake.list());
    } else if (command == L"calls" && args.size() == 1) {
        print(fake.callLog());
    } else if (command == L"fail" && args.size() == 3) {
        fake.failNext(std::stoi(args[1]), args[2].c_str());
    } else if (command == L"failwrites" && args.size() == 4) {
        fake.failWrites(std::stoi(args[1]), std::stoi(args[2]), args[3].c_str());
    } else {
        return usage();
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
