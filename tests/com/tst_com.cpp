// The COM backend against the fake HotSync control library, in a real COM runtime (Wine or
// Windows). The fake must be registered first (regsvr32 palmcntl_fake.dll); it lives beside this
// program. Prints one line per test and "N passed, N failed" at the end.
#include "platform/com/com_library.h"
#include "settings/choices.h"
#include "settings/hotsync.h"
#include "settings/roster.h"
#include "tests/com/fake_control.h"
#include "tests/support/roster_steps.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace zelvanta;
using namespace zelvanta::com;
using namespace zelvanta::settings;

namespace
{

// Count of failed checks over the whole run; main notes it before each test and calls the test
// passed only if no check added to it.
int g_checksFailed = 0;

// Formats any value that has an operator<< for the failure text of CHECK_EQ.
template <class T> std::string show(const T& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// Wide text is printed through narrow, so it shows in the same form as the narrow strings the
// tests compare against.
std::string show(const std::wstring& text)
{
    return narrow(text);
}

// Puts each line on its own indented line, so a failure shows whole logs one entry per line; an
// empty vector shows as nothing.
std::string show(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += "\n    " + l;
    return out;
}

// Records a failure and prints where it happened, but does not stop the test, so the checks after
// it still run and report.
void fail(const char* file, int line, const std::string& what)
{
    ++g_checksFailed;
    std::printf("  %s:%d: %s\n", file, line, what.c_str());
}

// The do/while(0) makes the macro a single statement, so it works under an if or else without
// braces.
#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fail(__FILE__, __LINE__, "failed: " #cond);                                            \
    } while (0)

// Each argument is evaluated once into a copy. Because const auto turns a string literal into a
// pointer, an expected text is wrapped in std::string; otherwise == would compare addresses.
#define CHECK_EQ(actual, expected)                                                                 \
    do {                                                                                           \
        const auto a_ = (actual);                                                                  \
        const auto e_ = (expected);                                                                \
        if (!(a_ == e_))                                                                           \
            fail(__FILE__, __LINE__,                                                               \
                 std::string(#actual) + "\n  is:" + show(a_) + "\n  expected:" + show(e_));        \
    } while (0)

// Runs `call` and returns the message of the HotSyncError it throws ("" when none).
std::string errorOf(const std::function<void()>& call)
{
    // Only HotSyncError is caught; any other exception goes on to main's catch and fails the test
    // as unexpected.
    try {
        call();
    } catch (const HotSyncError& e) {
        return e.what();
    }
    return {};
}

// The text is made a std::string once, so part can be a literal or a std::string and is joined
// into the message either way.
#define CHECK_CONTAINS(text, part)                                                                 \
    do {                                                                                           \
        const std::string t_ = (text);                                                             \
        if (t_.find(part) == std::string::npos)                                                    \
            fail(__FILE__, __LINE__, "\"" + t_ + "\"\n  does not contain \"" + (part) + "\"");     \
    } while (0)

// One fake is shared by every test and made at first use. Its users, conduits, actions and call
// log carry over until a test calls reset.
FakeControl& fake()
{
    static FakeControl control;
    return control;
}

// One desktop user and four conduits: two from the display-name table, two named in letters
// outside ASCII (one outside the Basic Multilingual Plane, a UTF-16 surrogate pair).
void standardDesktop()
{
    // Resetting first clears what earlier tests left. User 7 is added first, and the roster load
    // is expected to select the user at index 0.
    fake().reset();
    fake().addUser(7, L"J\u00F6rg M\u00FCller");
    fake().addUser(12, L"Ana");
    // The last two numbers are the stored permanent and next-sync action codes; action(creator, 0)
    // reads back the first and action(creator, 1) the second, with -1 where none is set.
    fake().addConduit("memo", L"Memo Pad Conduit", 2, -1);
    fake().addConduit("npad", L"Kalender \u2013 \u00DCbersicht und Woche", 3, 1);
    fake().addConduit("date", L"Datebook", -1, -1);
    fake().addConduit("plan", L"\U0001F4C5 Plan", 0, 3);
}

// The calls one row of the load makes: CreatorIdText is read once per table entry tried.
std::vector<std::string> rowCalls(int index, const std::string& creator, int textReads, bool byName)
{
    // In rosterLoad memo matches on its first CreatorIdText read and date on its second, while
    // npad and plan take five reads and then fall back to their own name through call 5. Calls 16
    // and 17 then read the row's permanent and next-sync actions.
    std::vector<std::string> calls{
        "ConduitManager get|call 5(I4 " + std::to_string(index) + ")",
        "ConduitData get|call 13(&I4 '" + creator + "')",
    };
    for (int i = 0; i < textReads; ++i)
        calls.push_back("ConduitData get|call 15()");
    if (byName)
        calls.push_back("ConduitData get|call 5()");
    calls.push_back("UserData get|call 16(&I4 '" + creator + "')");
    calls.push_back("UserData get|call 17(&I4 '" + creator + "')");
    return calls;
}

// The five IDs come in the order UserManager, UserData, ConduitManager, ConduitData, HotSyncApi,
// the same order the variable's error message lists. A HotSyncError is thrown when no type library
// has that name.
ClassIds fakeIds()
{
    return findClassIds(TypeLibraryName);
}

// Takes the fake's type library out of the registry for the guard's life; its classes stay.
class TypeLibUnregistered
{
public:
    // Loads the fake's own type library without registering it to learn its GUID, version, locale
    // and system kind, then unregisters exactly that. done tells whether the unregistering worked.
    TypeLibUnregistered()
    {
        wchar_t buf[MAX_PATH];
        // The path takes the length GetModuleFileNameW returns, so it is cut at MAX_PATH
        // characters.
        m_path.assign(buf, GetModuleFileNameW(fake().module(), buf, MAX_PATH));
        ITypeLib* lib = nullptr;
        TLIBATTR* a = nullptr;
        if (FAILED(LoadTypeLibEx(m_path.c_str(), REGKIND_NONE, &lib)) ||
            FAILED(lib->GetLibAttr(&a))) {
            // Without the attributes there is nothing to unregister or register back, so the run
            // stops with status 2, apart from test failures (1) and crashes (3).
            std::fprintf(stderr, "cannot read the fake's type library\n");
            std::exit(2);
        }
        // Copied before ReleaseTLibAttr frees the original.
        m_attr = *a;
        lib->ReleaseTLibAttr(a);
        lib->Release();
        done = SUCCEEDED(UnRegisterTypeLib(m_attr.guid, m_attr.wMajorVerNum, m_attr.wMinorVerNum,
                                           m_attr.lcid, m_attr.syskind));
    }
    // Registers the library again by loading it with REGKIND_REGISTER; the result is not checked
    // here, but classLookupFailsWhenNotRegistered looks the classes up afterwards.
    ~TypeLibUnregistered()
    {
        ITypeLib* lib = nullptr;
        if (SUCCEEDED(LoadTypeLibEx(m_path.c_str(), REGKIND_REGISTER, &lib)))
            lib->Release();
    }
    TypeLibUnregistered(const TypeLibUnregistered&) = delete;
    TypeLibUnregistered& operator=(const TypeLibUnregistered&) = delete;

    bool done = false;

private:
    TLIBATTR m_attr{};
    std::wstring m_path;
};

// Returns the default value of the class's InprocServer32 key under HKCR, or "" when the key is
// missing or not a string. The 40-character buffer holds the 38-character braced GUID and its
// terminator; size is in bytes.
std::string registeredServer(const CLSID& id)
{
    wchar_t guid[40];
    StringFromGUID2(id, guid, 40);
    const std::wstring key = L"CLSID\\" + std::wstring(guid) + L"\\InprocServer32";
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return {};
    return narrow(value);
}

// ---------------------------------------------------------------------------------------------

void classLookupByTypeLibraryName()
{
    // Each class must be served by the fake's DLL and differ from every class before it, so no two
    // of the five share an ID.
    const ClassIds ids = fakeIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Every class is the fake's own, registered under HKCR.
        const std::string server = registeredServer(ids[i]);
        CHECK_CONTAINS(server, "palmcntl_fake.dll");
        for (std::size_t j = 0; j < i; ++j)
            CHECK(!IsEqualCLSID(ids[i], ids[j]));
    }
    // The type library's name is matched without regard to letter case, as COM names are.
    const ClassIds lower = findClassIds(L"palmcntllib");
    // Only the first class is compared; the case-insensitive match is expected to find the same
    // library.
    CHECK(IsEqualCLSID(lower[0], ids[0]));

    // A longer name must not match the registered one as a prefix.
    const std::string message = errorOf([] { findClassIds(L"PALMCNTLLibX"); });
    CHECK_CONTAINS(message, "no type library named PALMCNTLLibX is registered");
}

void lookupWithoutTypeLibrary(const ClassIds& ids)
{
    // With the type library gone and no variable set, no class can be found, and the user is told
    // both ways out.
    SetEnvironmentVariableW(ClassIdsVariable, nullptr);
    const std::string message = errorOf([] { classIdsFromEnvironment(); });
    CHECK_EQ(message, std::string("The HotSync control library is not installed on this computer: "
                                  "no type library named PALMCNTLLib is registered. Install the "
                                  "HotSync software, or name its classes in "
                                  "ZELVANTA_PALMCNTL_CLSIDS."));

    // Where the lookup fails, the variable names all five classes and the library works.
    std::wstring all;
    // These names follow the ClassIds order, so entry i pairs with ids[i]; each entry ends in ";
    // ", so a trailing separator must be accepted.
    const char* names[] = {"UserManager", "UserData", "ConduitManager", "ConduitData",
                           "HotSyncApi"};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        wchar_t guid[40];
        StringFromGUID2(ids[i], guid, 40);
        all += widen(names[i]) + L"=" + guid + L"; ";
    }
    SetEnvironmentVariableW(ClassIdsVariable, all.c_str());
    ClassIds fromVariable{};
    CHECK_EQ(errorOf([&] { fromVariable = classIdsFromEnvironment(); }), std::string());
    for (std::size_t i = 0; i < ids.size(); ++i)
        CHECK(IsEqualCLSID(fromVariable[i], ids[i]));
    // The four standard conduits give LoadRoster a count of 4, which shows the variable's IDs
    // alone are enough to drive the library. The inner block releases the objects before the next
    // step.
    standardDesktop();
    {
        ComLibrary library(fromVariable);
        auto lib = LibraryObjects::create(library);
        CHECK_EQ(LoadRoster(lib, {}).count, 4);
    }

    // Naming only some classes still needs the type library for the others.
    wchar_t guid[40];
    StringFromGUID2(ids[0], guid, 40);
    // Only UserManager is named, so the other four still need the unregistered type library, and
    // the lookup fails.
    SetEnvironmentVariableW(ClassIdsVariable, (L"UserManager=" + std::wstring(guid)).c_str());
    CHECK_CONTAINS(errorOf([] { classIdsFromEnvironment(); }), "no type library named PALMCNTLLib");
}

void classLookupFailsWhenNotRegistered()
{
    // The IDs are read while the library is still registered and passed in, since the helper runs
    // while it is not.
    const ClassIds ids = fakeIds();
    {
        TypeLibUnregistered unregistered;
        CHECK(unregistered.done);
        lookupWithoutTypeLibrary(ids);
    }
    // The guard's scope has ended, so the library is registered again and the lookup must succeed.
    CHECK_EQ(errorOf([] { fakeIds(); }), std::string());
}

void classIdOverride()
{
    const ClassIds ids = fakeIds();
    wchar_t guid[40];
    // HotSyncApi's ID is what the rows give UserManager, so an override shows up as a class
    // different from the one the lookup finds.
    StringFromGUID2(ids[4], guid, 40);

    struct Row {
        std::wstring value;
        std::string error; // "" when the variable is taken
    };
    // Empty and " ; " name nothing and are accepted; spaces around "=" and a trailing ";" are
    // allowed; class names are matched with their exact case, unlike the type library's name.
    const std::vector<Row> rows{
        {L"", ""},
        {L" ; ", ""},
        {L"UserManager=" + std::wstring(guid), ""},
        {L"UserManager = " + std::wstring(guid) + L" ;", ""},
        {L"UserManager=not a class",
         "ZELVANTA_PALMCNTL_CLSIDS: \"UserManager=not a class\" does not give a class ID"},
        {L"UserManager", "ZELVANTA_PALMCNTL_CLSIDS: \"UserManager\" does not give a class ID"},
        {L"Usermanager=" + std::wstring(guid),
         "ZELVANTA_PALMCNTL_CLSIDS: \"Usermanager\" is none of UserManager, UserData, "
         "ConduitManager, ConduitData, HotSyncApi."},
    };
    for (const Row& row : rows) {
        SetEnvironmentVariableW(ClassIdsVariable, row.value.c_str());
        ClassIds got{};
        const std::string message = errorOf([&] { got = classIdsFromEnvironment(); });
        // Compared as a prefix, so a longer message still passes. With an expected "" this always
        // holds; an unexpected error then leaves got empty and fails the ID checks below instead.
        CHECK_EQ(message.substr(0, row.error.size()), row.error);
        if (!row.error.empty())
            continue;
        // A named class wins over the type library; the others come from it.
        const bool named = row.value.find(L"UserManager") != std::wstring::npos;
        CHECK(IsEqualCLSID(got[0], named ? ids[4] : ids[0]));
        for (std::size_t i = 1; i < ids.size(); ++i)
            CHECK(IsEqualCLSID(got[i], ids[i]));
    }
    // Cleared so later tests look the classes up in the type library; main clears it before every
    // test too.
    SetEnvironmentVariableW(ClassIdsVariable, nullptr);
}

void rosterLoad()
{
    standardDesktop();
    ComLibrary library(fakeIds());
    std::vector<ConduitRow> rows;
    RosterInfo info;
    {
        auto lib = LibraryObjects::create(library);
        // The library objects hold four live objects in the fake while the window's objects exist.
        CHECK_EQ(fake().liveObjects(), 4);
        RosterHooks hooks;
        hooks.presentRow = [&](const ConduitRow& row) { rows.push_back(row); };
        info = LoadRoster(lib, hooks);
    }
    // The window's objects are released with it.
    CHECK_EQ(fake().liveObjects(), 0);

    // The load starts by finding the user at index 0 and selecting user 7 (call 14, the same
    // select call textsBothWays logs), then reads the conduits one row at a time in index order.
    std::vector<std::string> expected{
        "UserManager get|call 1()", "UserManager get|call 5(I4 0)", "UserData get|call 14(&I4 7)",
        "UserData get|call 1()",    "ConduitManager get|call 2()",
    };
    for (const auto& calls : {rowCalls(0, "memo", 1, false), rowCalls(1, "npad", 5, true),
                              rowCalls(2, "date", 2, false), rowCalls(3, "plan", 5, true)})
        expected.insert(expected.end(), calls.begin(), calls.end());
    CHECK_EQ(fake().callLog(), expected);

    CHECK_EQ(info.userId, 7);
    CHECK_EQ(info.count, 4);
    CHECK_EQ(rows.size(), std::size_t(4));
    // Stops before indexing rows that were not presented.
    if (rows.size() != 4)
        return;
    // Names are cut or padded to 15 characters. "Memo Pad Conduit" becomes the table's "MemoPad"
    // plus 8 spaces, the long German name is cut to "Kalender – Über", and "📅 Plan" counts as 6
    // characters and gets 9 spaces.
    const std::string names[] = {"MemoPad        ", "Kalender \u2013 \u00DCber", "Date Book      ",
                                 "\U0001F4C5 Plan         "};
    // The codes given to addConduit in standardDesktop, read back unchanged through code().
    const std::int32_t actions[][2] = {{2, -1}, {3, 1}, {-1, -1}, {0, 3}};
    for (std::size_t i = 0; i < 4; ++i) {
        CHECK_EQ(rows[i].index, std::int16_t(i));
        CHECK_EQ(rows[i].displayName, names[i]);
        CHECK_EQ(code(rows[i].permanentAction), actions[i][0]);
        CHECK_EQ(code(rows[i].nextSyncAction), actions[i][1]);
    }
    CHECK_EQ(unpackCreatorId(rows[1].creatorId), std::string("npad"));
}

// Both writers' passes: the quick window's (0 or 3 as both actions) and the Advanced window's
// (any action as next sync, and as permanent where "Set as Default" is ticked).
void writePass()
{
    standardDesktop();
    ComLibrary library(fakeIds());
    auto lib = LibraryObjects::create(library);
    const int count = LoadRoster(lib, {}).count;

    // Going by the checks below, Synchronize is stored as 0 and DoNothing as 3, and both actions
    // get the same value.
    const bool ticked[] = {true, false, true, false};
    for (int i = 0; i < count; ++i) {
        // Going by the log checked below, this selects row i's conduit (ConduitManager call 5,
        // then ConduitData call 13) before its writes.
        std::int32_t creator = testing::AddressConduit(lib, i);
        const SyncAction action = ticked[i] ? SyncAction::Synchronize : SyncAction::DoNothing;
        WritePermanent(*lib.userData, creator, action);
        WriteNextSync(*lib.userData, creator, action);
    }
    const char* creators[] = {"memo", "npad", "date", "plan"};
    for (int i = 0; i < count; ++i) {
        CHECK_EQ(fake().action(creators[i], 0), ticked[i] ? 0 : 3);
        CHECK_EQ(fake().action(creators[i], 1), ticked[i] ? 0 : 3);
    }

    // Resets the fake's values and log while lib's objects stay alive and in use for the second
    // pass.
    standardDesktop();
    const std::int32_t advanced[] = {1, 2, 3, 0};
    const bool setAsDefault[] = {true, false, false, true};
    for (int i = 0; i < count; ++i) {
        std::int32_t creator = testing::AddressConduit(lib, i);
        // Next sync is written before permanent, which is why call 17 comes before call 16 in the
        // first row's log.
        WriteNextSync(*lib.userData, creator, SyncAction(advanced[i]));
        if (setAsDefault[i])
            WritePermanent(*lib.userData, creator, SyncAction(advanced[i]));
    }
    const std::vector<std::string> log = fake().callLog();
    // Takes at most four entries, so a short log fails the comparison instead of reading past its
    // end.
    const std::vector<std::string> firstRow(log.begin(),
                                            log.begin() + std::min<std::size_t>(4, log.size()));
    CHECK_EQ(firstRow, (std::vector<std::string>{
                           "ConduitManager get|call 5(I4 0)",
                           "ConduitData get|call 13(&I4 'memo')",
                           "UserData put 17(&I4 'memo', I4 1)",
                           "UserData put 16(&I4 'memo', I4 1)",
                       }));
    // Values standardDesktop stored; a permanent action that was not written must still hold them.
    const std::int32_t before[][2] = {{2, -1}, {3, 1}, {-1, -1}, {0, 3}};
    for (int i = 0; i < count; ++i) {
        CHECK_EQ(fake().action(creators[i], 1), advanced[i]);
        CHECK_EQ(fake().action(creators[i], 0), setAsDefault[i] ? advanced[i] : before[i][0]);
        // What was written reads back through the backend.
        std::int32_t creator = testing::AddressConduit(lib, i);
        CHECK_EQ(code(ReadNextSync(*lib.userData, creator)), advanced[i]);
    }

    auto api = library.create(LibraryClass::HotSyncApi);
    // Clears the log after the HotSync API object is created, so only ShowLog's one call remains.
    fake().reset();
    ShowLog(*api);
    CHECK_EQ(fake().callLog(), std::vector<std::string>{"HotSyncApi get|call 12(I4 0)"});
}

void failingCalls()
{
    standardDesktop();
    ComLibrary library(fakeIds());
    auto lib = LibraryObjects::create(library);
    LoadRoster(lib, {});

    struct Row {
        const char* name;
        std::function<void()> call;
        std::string message;
    };
    // "gone" is never added to the fake, so loading it has to fail.
    std::int32_t memo = packCreatorId("memo");
    std::int32_t gone = packCreatorId("gone");
    // Each expected message is the operation's name, the fake's own text and the HRESULT, matched
    // as a prefix of what is thrown.
    const std::vector<Row> rows{
        {"index past the end", [&] { CreatorIdAt(*lib.conduitManager, 9); },
         "CreatorIdAt failed: There is no conduit number 9. (0x80040201)"},
        {"unknown conduit", [&] { LoadConduit(*lib.conduitData, gone); },
         "LoadConduit failed: The conduit 'gone' is not installed. (0x80040201)"},
        {"refused write, message outside ASCII",
         [&] {
             // Makes the next call 16 (the permanent write) fail with this text, which must reach
             // the message intact.
             fake().failNext(16, L"Der HotSync-Manager l\u00E4uft \u2013 sp\u00E4ter erneut.");
             WritePermanent(*lib.userData, memo, SyncAction::Synchronize);
         },
         "WritePermanent failed: Der HotSync-Manager l\u00E4uft \u2013 sp\u00E4ter erneut. "
         "(0x80040201)"},
        {"action out of range", [&] { WriteNextSync(*lib.userData, memo, SyncAction(7)); },
         "WriteNextSync failed: 7 is not a sync action. (0x80040201)"},
        {"unknown user",
         [&] {
             std::int32_t user = 99;
             SelectUser(*lib.userData, user);
         },
         "SelectUser failed: No desktop user has the identifier 99. (0x80040201)"},
        // No EXCEPINFO: the HRESULT is all there is to say.
        {"unknown DISPID",
         [&] {
             Args none;
             // Invoked straight on the object with a DISPID it does not have, so the message holds
             // only the class, the DISPID and the HRESULT.
             lib.userManager->invoke(99, CallKind::PropertyGet, none);
         },
         "UserManager DISPID 99 failed: "},
    };
    for (const Row& row : rows) {
        const std::string message = errorOf(row.call);
        if (message.rfind(row.message, 0) != 0)
            fail(__FILE__, __LINE__,
                 std::string(row.name) + ": \"" + message + "\"\n  expected \"" + row.message +
                     "\"");
    }
    // Runs the last row's call again to check the HRESULT that follows its prefix.
    CHECK_CONTAINS(errorOf(rows.back().call), "0x80020003");
    // Nothing was stored by the failed writes, and the objects still answer.
    CHECK_EQ(fake().action("memo", 0), 2);
    CHECK_EQ(fake().action("memo", 1), -1);
    CHECK_EQ(ConduitCount(*lib.conduitManager), 4);

    // A class that is not registered.
    ClassIds missing = fakeIds();
    // Slot 2 is ConduitManager; only that ID is replaced, with one no class is registered under.
    CLSIDFromString(L"{6F3B2D40-1C7E-4A59-8D21-5E0A9C4B7FFF}", &missing[2]);
    ComLibrary broken(missing);
    const std::string message = errorOf([&] { broken.create(LibraryClass::ConduitManager); });
    CHECK_CONTAINS(message, "The HotSync control library's class ConduitManager cannot be "
                            "created. (ConduitManager {6F3B2D40-1C7E-4A59-8D21-5E0A9C4B7FFF}: ");
    // Both tries, each with its reason.
    CHECK_CONTAINS(message, "in this process: ");
    CHECK_CONTAINS(message, "; as a local server: ");
    CHECK_CONTAINS(message, "0x80040154");
}

// An OK whose writes fail part-way, where the library has no transactions: the writes of that OK
// made before the failure are put back to what was stored before it, and the failure says how
// many conduits were saved and which stay changed. The choices are those the quick window (with
// and without "Default") and the Advanced window send.
void partialWritesPutBack()
{
    using A = SyncAction;
    // RowChoice gives the row index, the permanent action or none, and the next-sync action. A
    // conduit's permanent write comes before its next-sync write, so failAt counts in that order.
    const std::vector<RowChoice> quick{{0, std::nullopt, A::DoNothing},
                                       {1, std::nullopt, A::Synchronize},
                                       {2, std::nullopt, A::DoNothing},
                                       {3, std::nullopt, A::Synchronize}}; // 4 writes
    const std::vector<RowChoice> withDefault{{0, A::DoNothing, A::DoNothing},
                                             {1, A::Synchronize, A::Synchronize},
                                             {2, A::DoNothing, A::DoNothing},
                                             {3, A::Synchronize, A::Synchronize}}; // 8 writes
    const std::vector<RowChoice> advanced{
        {0, A::DesktopOverwritesHandheld, A::DesktopOverwritesHandheld},
        {1, std::nullopt, A::DesktopOverwritesHandheld},
        {2, A::DesktopOverwritesHandheld, A::DesktopOverwritesHandheld},
        {3, std::nullopt, A::DesktopOverwritesHandheld}}; // 6 writes
    struct Case {
        const char* name;
        const std::vector<RowChoice>& choices;
        int failAt, failCount; // the failAt-th write of the OK and the failCount - 1 after it
        int memoNextBefore;
        // saved counts the conduits with at least one write done before the failure. For example,
        // in the Advanced case with failAt 4 (memo's two writes, npad's one), it is 2.
        int saved; // -1: the failure alone, nothing was written
        std::vector<std::string> stayChanged;
        // What the fake holds afterwards where it is not what it held before: "creator p n".
        std::vector<std::string> changed;
    };
    const std::vector<Case> cases{
        {"quick, first write", quick, 1, 1, 1, -1, {}, {}},
        {"quick, a middle write", quick, 3, 1, 1, 2, {}, {}},
        {"quick, the last write", quick, 4, 1, 1, 3, {}, {}},
        {"quick, a put-back fails too", quick, 3, 2, 1, 2, {"Notes"}, {"npad 3 0"}},
        {"quick, a next-sync that was not set", quick, 3, 1, -1, 2, {"MemoPad"}, {"memo 2 3"}},
        {"Default, first write", withDefault, 1, 1, 1, -1, {}, {}},
        {"Default, a conduit's next-sync", withDefault, 4, 1, 1, 2, {}, {}},
        {"Default, the last write", withDefault, 8, 1, 1, 4, {}, {}},
        {"Default, two put-backs fail too", withDefault, 5, 3, 1, 2, {"Notes"}, {"npad 0 0"}},
        {"Advanced, first write", advanced, 1, 1, 1, -1, {}, {}},
        {"Advanced, a middle write", advanced, 4, 1, 1, 2, {}, {}},
        {"Advanced, the last write", advanced, 6, 1, 1, 3, {}, {}},
        {"Advanced, a put-back fails too", advanced, 4, 2, 1, 2, {"Notes"}, {"npad 3 1"}},
    };
    const ClassIds ids = fakeIds();
    for (const Case& c : cases) {
        fake().reset();
        fake().addUser(7, L"Ana");
        fake().addConduit("memo", L"Memo", 2, c.memoNextBefore);
        fake().addConduit("npad", L"Notes", 3, 2);
        fake().addConduit("date", L"Dates", 1, 0);
        fake().addConduit("plan", L"Plan", 0, 3);
        // Lines are tab-separated as creator, permanent, next sync, then a last field. Each change
        // such as "npad 3 0" replaces the middle two fields of the line with that four-letter
        // creator and keeps the last field.
        std::vector<std::string> expected = fake().list();
        for (const std::string& change : c.changed) {
            for (std::string& line : expected) {
                if (line.compare(0, 4, change.substr(0, 4)) != 0)
                    continue;
                std::istringstream in(change.substr(5));
                std::string p, n;
                in >> p >> n;
                line = change.substr(0, 4) + "\t" + p + "\t" + n + "\t" +
                       line.substr(line.rfind('\t') + 1);
            }
        }

        ComLibrary library(ids);
        auto lib = LibraryObjects::create(library);
        RowConduits rows;
        // The first hook is left empty; each presented row is collected for WriteChoices.
        LoadRoster(lib, {nullptr, [&](const ConduitRow& row) { rows.add(row); }});
        // Armed only after the load, so the load's reads do not count as writes; disarmed before
        // the fake is listed.
        fake().failWrites(c.failAt, c.failCount, L"Der Speicher ist voll.");
        std::string message;
        int saved = -1;
        std::vector<std::string> stay;
        try {
            WriteChoices(lib, rows, c.choices);
        } catch (const WritesPutBackError& e) {
            message = e.what();
            saved = e.saved();
            stay = e.stayChanged();
        } catch (const HotSyncError& e) {
            message = e.what();
        }
        fake().failWrites(0, 0, nullptr);

        const std::vector<std::string> held = fake().list();
        // Each case's result is printed whether it passes or not, with the last field of each line
        // dropped.
        std::printf("  %-38s saved %2d, fake holds:", c.name, saved);
        for (const std::string& line : held)
            std::printf(" %s", line.substr(0, line.rfind('\t')).c_str());
        std::printf("\n");
        // The three results are checked together, so a single failure line shows everything that
        // came out.
        if (held != expected || saved != c.saved || stay != c.stayChanged)
            fail(__FILE__, __LINE__,
                 std::string(c.name) + ": saved " + std::to_string(saved) + ", stay changed" +
                     show(stay) + "\n  fake holds" + show(held) + "\n  expected" + show(expected) +
                     "\n  message: " + message);
        CHECK_CONTAINS(message, "failed: Der Speicher ist voll.");
        if (c.saved > 0)
            CHECK_CONTAINS(message, "Conduits saved before the failure: " +
                                        std::to_string(c.saved) + ". They were put back");
        if (!c.stayChanged.empty())
            CHECK_CONTAINS(message, "except these, which stay changed: " + c.stayChanged[0] + ".");
    }
}

// The registration of one class moved to where a 32-bit registration tool writes it
// (WOW6432Node), for the guard's life; the fake registers itself again afterwards.
class RegisteredFor32BitOnly
{
public:
    // Reads the server path first, deletes the class from the 64-bit view, then writes just its
    // InprocServer32 under the 32-bit view. The && chain stops at the first failing step, and done
    // is true only if all of them worked.
    explicit RegisteredFor32BitOnly(const CLSID& id)
    {
        wchar_t guid[40];
        StringFromGUID2(id, guid, 40);
        const std::string server = registeredServer(id);
        HKEY classes = nullptr;
        done = RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                             &classes) == ERROR_SUCCESS &&
               RegDeleteTreeW(classes, guid) == ERROR_SUCCESS;
        if (classes)
            RegCloseKey(classes);
        HKEY key = nullptr;
        const std::wstring path = L"CLSID\\" + std::wstring(guid) + L"\\InprocServer32";
        const std::wstring value = widen(server);
        done =
            done &&
            RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0,
                            KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr) == ERROR_SUCCESS &&
            RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        if (key)
            RegCloseKey(key);
        m_guid = guid;
    }
    // Deletes the 32-bit copy and calls the fake's own DllRegisterServer to write its registration
    // back; that result is not checked.
    ~RegisteredFor32BitOnly()
    {
        HKEY classes = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                          &classes) == ERROR_SUCCESS) {
            RegDeleteTreeW(classes, m_guid.c_str());
            RegCloseKey(classes);
        }
        using Register = HRESULT(WINAPI*)();
        if (auto reg = reinterpret_cast<Register>(
                reinterpret_cast<void*>(GetProcAddress(fake().module(), "DllRegisterServer"))))
            reg();
    }
    RegisteredFor32BitOnly(const RegisteredFor32BitOnly&) = delete;
    RegisteredFor32BitOnly& operator=(const RegisteredFor32BitOnly&) = delete;

    bool done = false;

private:
    std::wstring m_guid;
};

// A 64-bit Zelvanta meeting a library registered for 32-bit programs only says which build the
// user needs, and keeps both reasons COM gave as the detail.
void libraryOfOtherBitness()
{
    const ClassIds ids = fakeIds();
    {
        // Only UserManager is moved, so UserData must still be created while the guard lives.
        RegisteredFor32BitOnly moved(ids[0]);
        CHECK(moved.done);
        ComLibrary library(ids);
        const std::string message = errorOf([&] { library.create(LibraryClass::UserManager); });
        CHECK_CONTAINS(message, "The HotSync control library on this computer is installed for "
                                "32-bit programs only, and this Zelvanta is a 64-bit program. "
                                "Install the 32-bit Zelvanta instead.");
        CHECK_CONTAINS(message, "in this process: ");
        CHECK_CONTAINS(message, "; as a local server: ");
        // The other classes are still where a 64-bit program finds them.
        CHECK_EQ(errorOf([&] { library.create(LibraryClass::UserData); }), std::string());
    }
    // A fresh library after the guard must create UserManager again, which shows the registration
    // is back.
    ComLibrary library(ids);
    CHECK_EQ(errorOf([&] { library.create(LibraryClass::UserManager); }), std::string());
}

// Texts cross as UTF-16 BSTRs: out to the library and back, by value and by reference.
void textsBothWays()
{
    standardDesktop();
    ComLibrary library(fakeIds());
    auto userData = library.create(LibraryClass::UserData);

    // The fake selects a user by name too, and puts back the name as it stores it.
    Args args{{std::string("j\u00F6rg m\u00FCller"), true}};
    userData->invoke(dispid::UserDataSelect, CallKind::Method, args);
    CHECK_EQ(std::get<std::string>(args[0].value), std::string("J\u00F6rg M\u00FCller"));
    CHECK_EQ(fake().callLog().back(),
             std::string("UserData get|call 14(&BSTR \"j\u00F6rg m\u00FCller\")"));
    CHECK_EQ(UserName(*userData), std::string("J\u00F6rg M\u00FCller"));

    // Passed by value, the argument keeps "ANA" even though the fake selects "Ana".
    Args byValue{{std::string("ANA"), false}};
    userData->invoke(dispid::UserDataSelect, CallKind::Method, byValue);
    CHECK_EQ(std::get<std::string>(byValue[0].value), std::string("ANA"));
    CHECK_EQ(UserName(*userData), std::string("Ana"));

    // Straight to the object, so without the operation the settings' calls name.
    Args unknown{{std::string("\u65E5\u672C \U0001F4C5"), true}};
    // Invoked straight on the object, so the message has no operation's name in front of the
    // fake's text and HRESULT.
    CHECK_EQ(errorOf([&] { userData->invoke(dispid::UserDataSelect, CallKind::Method, unknown); }),
             std::string("No desktop user is called \u201C\u65E5\u672C "
                         "\U0001F4C5\u201D. (0x80040201)"));

    auto conduitData = library.create(LibraryClass::ConduitData);
    std::int32_t npad = packCreatorId("npad");
    LoadConduit(*conduitData, npad);
    CHECK_EQ(ConduitName(*conduitData), std::string("Kalender \u2013 \u00DCbersicht und Woche"));
    std::int32_t plan = packCreatorId("plan");
    LoadConduit(*conduitData, plan);
    CHECK_EQ(ConduitName(*conduitData), std::string("\U0001F4C5 Plan"));
    // A character outside the Basic Multilingual Plane becomes a two-unit surrogate pair and
    // converts back to the same narrow text.
    CHECK_EQ(widen("\U0001F4C5"), std::wstring(L"\xD83D\xDCC5"));
    CHECK_EQ(narrow(L"\xD83D\xDCC5"), std::string("\U0001F4C5"));
}

struct Test {
    const char* name;
    void (*run)();
};

// Prints the exception code and ends with status 3, so a crash never looks like a clean run. The
// output is flushed first so the line is not lost in the buffer.
LONG WINAPI crashed(EXCEPTION_POINTERS* info)
{
    std::printf("crashed: exception 0x%08lX\n",
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    std::fflush(stdout);
    ExitProcess(3);
}

} // namespace

int main()
{
    // Under Wine a crash can end with status 0; make it loud instead.
    SetUnhandledExceptionFilter(crashed);
    std::set_terminate([] {
        std::printf("terminated by an uncaught exception\n");
        std::fflush(stdout);
        ExitProcess(3);
    });
    // Called once, before any test creates a COM object on this thread.
    initializeThread();

    // The two tests that change the registry run late, after the tests that need the standard
    // registration; each guard restores it when it ends.
    const Test tests[] = {
        {"classLookupByTypeLibraryName", classLookupByTypeLibraryName},
        {"classIdOverride", classIdOverride},
        {"rosterLoad", rosterLoad},
        {"writePass", writePass},
        {"failingCalls", failingCalls},
        {"textsBothWays", textsBothWays},
        {"classLookupFailsWhenNotRegistered", classLookupFailsWhenNotRegistered},
        {"libraryOfOtherBitness", libraryOfOtherBitness},
        {"partialWritesPutBack", partialWritesPutBack},
    };
    int passed = 0, failed = 0;
    for (const Test& t : tests) {
        const int before = g_checksFailed;
        // Clears the class-ID variable so one test's setting cannot reach the next.
        SetEnvironmentVariableW(ClassIdsVariable, nullptr);
        try {
            t.run();
        } catch (const std::exception& e) {
            fail(__FILE__, __LINE__, std::string("unexpected exception: ") + e.what());
        }
        const bool ok = g_checksFailed == before;
        std::printf("%s %s\n", ok ? "PASS" : "FAIL", t.name);
        ++(ok ? passed : failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    // Status 0 only when every test passed; any failed check gives 1.
    return failed == 0 ? 0 : 1;
}
