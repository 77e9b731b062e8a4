// An in-process COM server that plays the HotSync control library for the Windows tests: the
// five classes answer their DISPIDs over a small desktop and log every call they get.
// Members are matched the way a type-library-driven IDispatch matches them: a member answers when
// the call's flags include its kind, and by-reference or by-value arguments are both taken.
// The desktop and the call log are files in the temporary folder, so that every process that
// loads the fake shares them: the program under test, and the tool that sets the desktop up and
// reads it back. A named mutex keeps the processes' calls apart.
#include <windows.h>

#include <oleauto.h>
#include <olectl.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Set once at process attach. It is used for the DLL's own path, where the type library is read,
// and as the instance of the log window class.
HMODULE g_module = nullptr;
// Counts the FakeObject instances alive in this process only. Unlike the desktop, it is not kept
// in the shared files.
long g_liveObjects = 0;

// The id is whatever FakeAddUser was given. selectUser matches either this id or the name,
// ignoring letter case.
struct User {
    int id;
    std::wstring name;
};

// The creator holds four raw bytes. Invoke accepts only 0 to 3 when an action is written, but
// FakeAddConduit stores any value (fakectl passes -1 by default).
struct Conduit {
    std::string creator;
    std::wstring name;
    int permanent;
    int nextSync;
};

// The shared desktop as this call sees it: loaded under the lock, written back when changed.
std::vector<User> g_users;
std::vector<Conduit> g_conduits;
// -1 means no call is set to fail. The failure is one-shot: Invoke clears it as it fires.
int g_failDispId = -1;
std::wstring g_failDescription;
// Writes (property puts) still to pass before some fail, and how many then fail.
int g_writesToPass = 0;
// While this is 0, no write fails, whatever g_writesToPass holds.
int g_writesToFail = 0;
std::wstring g_writeFailDescription;
// Shared's constructor resets this flag. Any step that alters the state sets it, so Shared's
// destructor writes the desktop file back.
bool g_changed = false;

// The values index g_classNames, and Cls(int) casts rely on that order. classIds and
// DllRegisterServer count five classes.
enum class Cls { UserManager, UserData, ConduitManager, ConduitData, HotSyncApi };
// These must equal the coclass names in the embedded type library, since classIds matches CLSIDs
// by name. Each also begins every line of the call log.
const char* const g_classNames[] = {"UserManager", "UserData", "ConduitManager", "ConduitData",
                                    "HotSyncApi"};

// Measures first, then converts. A zero length returns early, because the conversion call treats a
// zero length as an error.
std::string utf8(const wchar_t* s, std::size_t len)
{
    if (len == 0)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, int(len), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, int(len), out.data(), n, nullptr, nullptr);
    return out;
}

// A null BSTR converts to an empty string.
std::string utf8(BSTR s)
{
    return s ? utf8(s, SysStringLen(s)) : std::string();
}

std::wstring wide(const std::string& s)
{
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

// GetTempPathW returns the folder with a trailing backslash and a length without the null, so the
// name can be appended directly.
std::wstring tempFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    return std::wstring(folder, n) + name;
}

const std::wstring& desktopFile()
{
    // The path is computed once per process. Every process with the same temporary folder reaches
    // the same file.
    static const std::wstring path = tempFile(L"palmcntl_fake.desktop");
    return path;
}

const std::wstring& callLogFile()
{
    static const std::wstring path = tempFile(L"palmcntl_fake.calls");
    return path;
}

// A missing file reads as empty text, so a desktop that was never saved has no users, conduits or
// failures.
std::string readFile(const std::wstring& path)
{
    std::string text;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(f);
    return text;
}

// Append mode opens or creates the file and writes at its end. Otherwise the file is created anew
// and truncated. An open failure is ignored.
void writeFile(const std::wstring& path, const std::string& text, bool append)
{
    HANDLE f = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(f, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(f);
}

// One field of a line: tabs, line ends and backslashes escaped.
std::string escaped(const std::string& s)
{
    std::string out;
    // Backslashes are doubled first, so escapes never run together. A name "a<TAB>b" is saved as
    // "a\tb" and cannot split the line into extra fields.
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Splits at unescaped tabs and undoes escaped(). There is always at least one field, so f[0]
// exists even for an empty line. A lone backslash at the very end is kept as it is.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            out.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            out.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            out.back() += c;
        }
    }
    return out;
}

// user ID NAME; conduit CREATOR(hex) PERMANENT NEXT NAME; fail DISPID DESCRIPTION
void loadDesktop()
{
    // Everything is cleared before reading, so a kind of line missing from the file means that
    // state is off or empty. Lines with an unknown tag or the wrong field count are skipped.
    g_users.clear();
    g_conduits.clear();
    g_failDispId = -1;
    g_failDescription.clear();
    g_writesToPass = g_writesToFail = 0;
    g_writeFailDescription.clear();
    const std::string text = readFile(desktopFile());
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const auto f = fields(text.substr(start, end - start));
        if (f[0] == "user" && f.size() == 3) {
            g_users.push_back({std::atoi(f[1].c_str()), wide(f[2])});
        } else if (f[0] == "conduit" && f.size() == 5) {
            // The creator is stored as eight hex digits so that any byte survives the text format.
            // For example "6d656d6f" unpacks, high byte first, to 'm','e','m','o'.
            const auto packed = static_cast<unsigned>(std::strtoul(f[1].c_str(), nullptr, 16));
            std::string creator;
            for (int i = 3; i >= 0; --i)
                creator += static_cast<char>((packed >> (8 * i)) & 0xFF);
            g_conduits.push_back(
                {creator, wide(f[4]), std::atoi(f[2].c_str()), std::atoi(f[3].c_str())});
        } else if (f[0] == "fail" && f.size() == 3) {
            g_failDispId = std::atoi(f[1].c_str());
            g_failDescription = wide(f[2]);
        } else if (f[0] == "failwrites" && f.size() == 4) {
            g_writesToPass = std::atoi(f[1].c_str());
            g_writesToFail = std::atoi(f[2].c_str());
            g_writeFailDescription = wide(f[3]);
        }
    }
}

// Rewrites the whole file. The fail and failwrites lines are written only while active, so a
// one-shot failure that has fired disappears from the file.
void saveDesktop()
{
    std::string text;
    for (const auto& u : g_users)
        text += "user\t" + std::to_string(u.id) + "\t" +
                escaped(utf8(u.name.data(), u.name.size())) + "\n";
    for (const auto& c : g_conduits) {
        char packed[16];
        unsigned v = 0;
        // Packs the creator high byte first, the inverse of loadDesktop's unpacking. Four bytes
        // fill the 32 bits exactly.
        for (unsigned char ch : c.creator)
            v = (v << 8) | ch;
        std::snprintf(packed, sizeof packed, "%08x", v);
        text += "conduit\t" + std::string(packed) + "\t" + std::to_string(c.permanent) + "\t" +
                std::to_string(c.nextSync) + "\t" + escaped(utf8(c.name.data(), c.name.size())) +
                "\n";
    }
    if (g_failDispId >= 0)
        text += "fail\t" + std::to_string(g_failDispId) + "\t" +
                escaped(utf8(g_failDescription.data(), g_failDescription.size())) + "\n";
    if (g_writesToFail > 0)
        text += "failwrites\t" + std::to_string(g_writesToPass) + "\t" +
                std::to_string(g_writesToFail) + "\t" +
                escaped(utf8(g_writeFailDescription.data(), g_writeFailDescription.size())) + "\n";
    writeFile(desktopFile(), text, false);
}

// Appends one line. The file is truncated only by FakeReset.
void logCall(const std::string& line)
{
    writeFile(callLogFile(), line + "\n", true);
}

// Holds the lock over one call: the desktop is read when it starts and written back, if the call
// changed it, when it ends.
class Shared
{
public:
    // The "Local\" name gives one mutex per session, shared by every process that opens it. If
    // creation fails, the call runs without the lock.
    Shared() : m_mutex(CreateMutexW(nullptr, FALSE, L"Local\\palmcntl_fake"))
    {
        if (m_mutex)
            WaitForSingleObject(m_mutex, INFINITE); // abandoned by a killed holder: ours now
        // Loads only after taking the mutex, so this call sees the last holder's saved changes.
        loadDesktop();
        g_changed = false;
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    // Saves before releasing, so the next holder loads this call's changes.
    ~Shared()
    {
        if (g_changed)
            saveDesktop();
        if (m_mutex) {
            ReleaseMutex(m_mutex);
            CloseHandle(m_mutex);
        }
    }

private:
    HANDLE m_mutex;
};

// Packs at most the first four bytes, high first: "memo" gives 0x6D656D6F, and a two-byte "ab"
// gives 0x6162. Packed values above 0x7FFFFFFF come out as negative ints.
int packCreator(const std::string& c)
{
    unsigned v = 0;
    for (std::size_t i = 0; i < 4 && i < c.size(); ++i)
        v = (v << 8) | static_cast<unsigned char>(c[i]);
    return static_cast<int>(v);
}

// Always returns four characters, zero bytes included, so it reverses packCreator for four-byte
// creators.
std::string unpackCreator(int id)
{
    std::string s;
    for (int i = 3; i >= 0; --i)
        s += static_cast<char>((static_cast<unsigned>(id) >> (8 * i)) & 0xFF);
    return s;
}

// "&I4 'memo'", "I4 0", "&BSTR \"Jörg\"": how an argument arrived.
std::string describeArg(const VARIANTARG& v)
{
    std::string out = (V_VT(&v) & VT_BYREF) ? "&" : "";
    switch (V_VT(&v) & ~VT_BYREF) {
    case VT_I4: {
        // A value that unpacks to four printable, non-space ASCII characters is logged as a quoted
        // creator. For example 0 gives four zero bytes, so it is logged as "I4 0".
        const int value = (V_VT(&v) & VT_BYREF) ? *V_I4REF(&v) : V_I4(&v);
        const std::string text = unpackCreator(value);
        bool printable = true;
        for (char c : text)
            printable = printable && c > ' ' && c < 0x7F;
        return out + "I4 " + (printable ? "'" + text + "'" : std::to_string(value));
    }
    case VT_BSTR:
        return out + "BSTR \"" + utf8((V_VT(&v) & VT_BYREF) ? *V_BSTRREF(&v) : V_BSTR(&v)) + "\"";
    default:
        // Any other type is logged by its VARTYPE number, without the by-reference bit.
        return out + "VT " + std::to_string(V_VT(&v) & ~VT_BYREF);
    }
}

// Flags are named in the fixed order get, call, put, putref. DISPATCH_METHOD|DISPATCH_PROPERTYGET
// logs as "get|call".
std::string describeFlags(WORD flags)
{
    std::string out;
    auto add = [&](WORD bit, const char* name) {
        if (!(flags & bit))
            return;
        if (!out.empty())
            out += '|';
        out += name;
    };
    add(DISPATCH_PROPERTYGET, "get");
    add(DISPATCH_METHOD, "call");
    add(DISPATCH_PROPERTYPUT, "put");
    add(DISPATCH_PROPERTYPUTREF, "putref");
    return out;
}

// A failure the caller sees as DISP_E_EXCEPTION with this description.
struct Failure {
    std::wstring description;
};

// Positional arguments in the caller's order, and the value of a property put.
struct Call {
    // These point into the caller's DISPPARAMS and are valid only during Invoke.
    std::vector<VARIANTARG*> args;
    VARIANTARG* putValue = nullptr;
};

// VariantCopyInd dereferences a by-reference argument, then VariantChangeType coerces it, so a
// BSTR "3" gives 3. A failure is thrown as DISP_E_TYPEMISMATCH, which Invoke returns with argError
// 0.
int intArg(VARIANTARG* v)
{
    VARIANT plain;
    VariantInit(&plain);
    if (FAILED(VariantCopyInd(&plain, v)) || FAILED(VariantChangeType(&plain, &plain, 0, VT_I4))) {
        VariantClear(&plain);
        throw HRESULT(DISP_E_TYPEMISMATCH);
    }
    return V_I4(&plain);
}

// Searches by packed creator and returns a reference into g_conduits, valid while the vector is
// not resized. An unknown creator throws a Failure naming it.
Conduit& conduitOf(int creatorId)
{
    for (auto& c : g_conduits) {
        if (packCreator(c.creator) == creatorId)
            return c;
    }
    const std::string text = unpackCreator(creatorId);
    throw Failure{L"The conduit '" + std::wstring(text.begin(), text.end()) +
                  L"' is not installed."};
}

// The caller may pass no result variant, in which case the value is dropped.
void setI4(VARIANT* result, int value)
{
    if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = value;
    }
}

// The BSTR passes to the caller, who frees it.
void setText(VARIANT* result, const std::wstring& text)
{
    if (result) {
        V_VT(result) = VT_BSTR;
        V_BSTR(result) = SysAllocStringLen(text.data(), UINT(text.size()));
    }
}

// Keeps the read-only edit child filling the client area. For WM_SIZE, lParam's low and high words
// are the new client width and height.
LRESULT CALLBACK logWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        MoveWindow(GetWindow(window, GW_CHILD), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ShowLog: the desktop's conduits and their actions in a window of the caller's thread, the way
// a library's own log viewer comes up beside the program that asked for it.
void showLogWindow()
{
    // The class is registered once per process. If registration fails, the atom is 0,
    // CreateWindowExW fails, and the function returns early.
    static const ATOM windowClass = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = logWindowProc;
        wc.hInstance = g_module;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"PalmcntlFakeLog";
        return RegisterClassExW(&wc);
    }();
    std::wstring text = L"HotSync Log (test double)\r\n\r\n";
    for (const auto& u : g_users)
        text += L"Desktop user " + std::to_wstring(u.id) + L": " + u.name + L"\r\n";
    for (const auto& c : g_conduits)
        text += std::wstring(c.creator.begin(), c.creator.end()) + L"  " + c.name +
                L": permanent " + std::to_wstring(c.permanent) + L", next " +
                std::to_wstring(c.nextSync) + L"\r\n";
    // The window belongs to the calling thread, so it shows and responds only while that thread
    // dispatches messages. The desktop text is fixed at creation.
    HWND window = CreateWindowExW(0, MAKEINTATOM(windowClass), L"HotSync Log", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 480, 320, nullptr, nullptr,
                                  g_module, nullptr);
    if (!window)
        return; // no display to show it on: the COM tests run without one
    RECT client;
    GetClientRect(window, &client);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0,
                                0, client.right, client.bottom, window, nullptr, g_module, nullptr);
    SendMessageW(edit, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
}

// One instance per CreateInstance. The desktop is global and reloaded on every call. Per object
// there are only the user selected on a UserData and the creator loaded on a ConduitData.
class FakeObject final : public IDispatch
{
public:
    explicit FakeObject(Cls cls) : m_cls(cls) { ++g_liveObjects; }
    ~FakeObject() { --g_liveObjects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 1 for the creator. CreateInstance adds the caller's reference through
    // QueryInterface and then drops its own.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // No type information is offered, so callers must already know the DISPIDs.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return DISP_E_UNKNOWNNAME; // callers use DISPIDs alone
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info, UINT* argError) override
    {
        Call call;
        const UINT named = params->cNamedArgs;
        // A put must carry exactly one named argument, DISPID_PROPERTYPUT. Named arguments come
        // first in rgvarg, so the value is rgvarg[0].
        if (flags & DISPATCH_PROPERTYPUT) {
            if (named != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                return DISP_E_PARAMNOTFOUND;
            call.putValue = &params->rgvarg[0];
        } else if (named != 0) {
            return DISP_E_NONAMEDARGS;
        }
        // rgvarg holds positional arguments last-to-first. With cArgs 3 and one named argument,
        // indices 2 then 1 become args in the caller's order, and index 0 is the put value.
        for (UINT i = params->cArgs; i > named; --i)
            call.args.push_back(&params->rgvarg[i - 1]);

        // Argument shapes are checked before the lock. From here the lock is held, and every call
        // is logged, including those that then fail or name no member.
        Shared shared;
        // Example line: "UserData put 16(I4 'memo', I4 2)".
        std::string line = std::string(g_classNames[int(m_cls)]) + " " + describeFlags(flags) +
                           " " + std::to_string(id) + "(";
        for (std::size_t i = 0; i < call.args.size(); ++i)
            line += (i ? ", " : "") + describeArg(*call.args[i]);
        if (call.putValue)
            line += (call.args.empty() ? "" : ", ") + describeArg(*call.putValue);
        logCall(line + ")");

        // The result is set to VT_EMPTY first, so a failed call leaves no stale value.
        if (result)
            VariantInit(result);
        try {
            // The one-shot failure matches the DISPID on any class and with any flags. Clearing it
            // marks the desktop changed so that the clearing is saved.
            if (id == g_failDispId) {
                g_failDispId = -1;
                g_changed = true;
                throw Failure{g_failDescription};
            }
            // Puts first count down g_writesToPass, then each failing put counts down
            // g_writesToFail. Both counts are saved, so passing writes also mark the desktop
            // changed. With 1 to pass and 1 to fail, the second put fails and the third succeeds.
            if ((flags & DISPATCH_PROPERTYPUT) && g_writesToFail > 0) {
                g_changed = true;
                if (g_writesToPass > 0) {
                    --g_writesToPass;
                } else {
                    --g_writesToFail;
                    throw Failure{g_writeFailDescription};
                }
            }
            return answer(id, flags, call, result);
        } catch (const Failure& f) {
            // The caller receives DISP_E_EXCEPTION and reads the description from EXCEPINFO. scode
            // is an interface-specific error code.
            if (info) {
                *info = EXCEPINFO{};
                info->bstrSource = SysAllocString(L"PALMCNTL test double");
                info->bstrDescription = SysAllocString(f.description.c_str());
                info->scode = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x201);
            }
            return DISP_E_EXCEPTION;
        } catch (HRESULT hr) {
            if (argError)
                *argError = 0;
            return hr;
        }
    }

private:
    HRESULT answer(DISPID id, WORD flags, Call& call, VARIANT* result)
    {
        // A property get and a method call both count as reads, so a caller may invoke a readable
        // member either way.
        const bool get = flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD);
        const bool put = flags & DISPATCH_PROPERTYPUT;
        // Counts positional arguments only; the put value is not included.
        auto want = [&](std::size_t count) {
            if (call.args.size() != count)
                throw HRESULT(DISP_E_BADPARAMCOUNT);
        };

        switch (m_cls) {
        case Cls::UserManager:
            // DISPID 1 gives the number of desktop users. DISPID 5 gives the id of the user at a
            // zero-based index.
            if (id == 1 && get) {
                want(0);
                setI4(result, int(g_users.size()));
                return S_OK;
            }
            if (id == 5 && get) {
                want(1);
                const int index = intArg(call.args[0]);
                if (index < 0 || index >= int(g_users.size()))
                    throw Failure{L"There is no desktop user number " + std::to_wstring(index) +
                                  L"."};
                setI4(result, g_users[std::size_t(index)].id);
                return S_OK;
            }
            break;
        case Cls::UserData:
            // Returns an empty name when no user is selected.
            if (id == 1 && get) {
                want(0);
                const User* user = selectedUser();
                setText(result, user ? user->name : std::wstring());
                return S_OK;
            }
            if (id == 14 && (flags & DISPATCH_METHOD)) {
                want(1);
                selectUser(*call.args[0]);
                return S_OK;
            }
            // The action is stored on the conduit itself, so every selected user reads the same
            // value. The user check comes before the argument count.
            if ((id == 16 || id == 17) && (get || put)) {
                if (!selectedUser())
                    throw Failure{L"No desktop user is selected."};
                want(1);
                Conduit& c = conduitOf(intArg(call.args[0]));
                int& stored = id == 16 ? c.permanent : c.nextSync;
                if (put) {
                    const int action = intArg(call.putValue);
                    // Only 0 to 3 are accepted as actions.
                    if (action < 0 || action > 3)
                        throw Failure{std::to_wstring(action) + L" is not a sync action."};
                    stored = action;
                    g_changed = true;
                } else {
                    setI4(result, stored);
                }
                return S_OK;
            }
            break;
        case Cls::ConduitManager:
            // DISPID 2 gives the conduit count. DISPID 5 gives the packed creator at a zero-based
            // index.
            if (id == 2 && get) {
                want(0);
                setI4(result, int(g_conduits.size()));
                return S_OK;
            }
            if (id == 5 && get) {
                want(1);
                const int index = intArg(call.args[0]);
                if (index < 0 || index >= int(g_conduits.size()))
                    throw Failure{L"There is no conduit number " + std::to_wstring(index) + L"."};
                setI4(result, packCreator(g_conduits[std::size_t(index)].creator));
                return S_OK;
            }
            break;
        case Cls::ConduitData:
            // Remembers the creator on this object and returns 1. An unknown creator fails here.
            if (id == 13 && (flags & DISPATCH_METHOD)) {
                want(1);
                m_loaded = conduitOf(intArg(call.args[0])).creator;
                setI4(result, 1);
                return S_OK;
            }
            // Looks the conduit up again on each call, so one removed since it was loaded fails as
            // not installed.
            if ((id == 15 || id == 5) && get) {
                want(0);
                if (m_loaded.empty())
                    throw Failure{L"No conduit is loaded."};
                const Conduit& c = conduitOf(packCreator(m_loaded));
                setText(result,
                        id == 15 ? std::wstring(c.creator.begin(), c.creator.end()) : c.name);
                return S_OK;
            }
            break;
        case Cls::HotSyncApi:
            // The argument must convert to an integer but is otherwise unused.
            if (id == 12 && (flags & DISPATCH_METHOD)) {
                want(1);
                intArg(call.args[0]);
                showLogWindow();
                return S_OK;
            }
            break;
        }
        // Unmatched combinations of class, DISPID and flags end here, after being logged.
        return DISP_E_MEMBERNOTFOUND;
    }

    // Returns null when nothing is selected, or when the selected id is no longer on the reloaded
    // desktop.
    const User* selectedUser() const
    {
        for (const auto& u : g_users) {
            if (m_userId && u.id == *m_userId)
                return &u;
        }
        return nullptr;
    }

    // By number, or by name (any letter case); a name given by reference comes back as stored.
    void selectUser(VARIANTARG& arg)
    {
        // Names are compared ignoring case under the invariant locale. A null BSTR compares as an
        // empty name.
        if ((V_VT(&arg) & ~VT_BYREF) == VT_BSTR) {
            BSTR* ref = (V_VT(&arg) & VT_BYREF) ? V_BSTRREF(&arg) : nullptr;
            const BSTR name = ref ? *ref : V_BSTR(&arg);
            for (auto& u : g_users) {
                if (CompareStringEx(LOCALE_NAME_INVARIANT, NORM_IGNORECASE, u.name.c_str(), -1,
                                    name ? name : L"", -1, nullptr, nullptr, 0) == CSTR_EQUAL) {
                    m_userId = u.id;
                    // A by-reference name is replaced with the stored spelling, so a name given in
                    // lower case comes back with its stored capitals.
                    if (ref) {
                        SysFreeString(*ref);
                        *ref = SysAllocString(u.name.c_str());
                    }
                    return;
                }
            }
            throw Failure{L"No desktop user is called \u201C" + std::wstring(name ? name : L"") +
                          L"\u201D."};
        }
        // Any other type, including a by-reference integer, is taken as a user id.
        const int id = intArg(&arg);
        for (auto& u : g_users) {
            if (u.id == id) {
                m_userId = id;
                return;
            }
        }
        throw Failure{L"No desktop user has the identifier " + std::to_wstring(id) + L"."};
    }

    Cls m_cls;
    ULONG m_refs = 1;
    // Set only by selectUser, and kept across calls on the same object.
    std::optional<int> m_userId;
    // Empty until DISPID 13 loads a conduit.
    std::string m_loaded;
};

// One factory per DllGetClassObject call. It makes FakeObjects of its own class and refuses
// aggregation.
class Factory final : public IClassFactory
{
public:
    explicit Factory(Cls cls) : m_cls(cls) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The object starts at count 1. QueryInterface adds the caller's reference, and Release
        // drops the creator's, so a refused interface deletes the object.
        auto* object = new FakeObject(m_cls);
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    // Does nothing, since DllCanUnloadNow never allows unloading.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    Cls m_cls;
    ULONG m_refs = 1;
};

// The DLL's own file. LoadTypeLibEx on it reads the type library embedded there.
std::wstring modulePath()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    return std::wstring(path, n);
}

// The coclasses of our own type library, by class: the IDL is the one place that names them.
std::map<int, CLSID> classIds(ITypeLib** keep = nullptr)
{
    // Maps Cls indexes to CLSIDs by coclass name. If the library cannot load, the map is empty and
    // *keep is left alone. Otherwise the caller owns the reference passed through keep.
    std::map<int, CLSID> ids;
    ITypeLib* lib = nullptr;
    if (FAILED(LoadTypeLibEx(modulePath().c_str(), REGKIND_NONE, &lib)))
        return ids;
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        BSTR name = nullptr;
        ITypeInfo* info = nullptr;
        TYPEATTR* attr = nullptr;
        // GetDocumentation with a type index returns that type's name.
        if (SUCCEEDED(lib->GetDocumentation(int(i), &name, nullptr, nullptr, nullptr)) &&
            SUCCEEDED(lib->GetTypeInfo(i, &info)) && SUCCEEDED(info->GetTypeAttr(&attr))) {
            for (int c = 0; c < 5; ++c) {
                if (attr->typekind == TKIND_COCLASS && utf8(name) == g_classNames[c])
                    ids[c] = attr->guid;
            }
            info->ReleaseTypeAttr(attr);
        }
        if (info)
            info->Release();
        // The name may still be null here.
        SysFreeString(name);
    }
    if (keep)
        *keep = lib;
    else
        lib->Release();
    return ids;
}

// The braced GUID is 38 characters plus the null, within the 40-character buffer.
std::wstring guidText(const GUID& g)
{
    wchar_t buf[40];
    StringFromGUID2(g, buf, 40);
    return buf;
}

// The size includes the terminating null. A null name writes the key's default value.
bool setValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

// Reads the type library again on every request and hands out a new factory each time.
HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    for (const auto& [cls, id] : classIds()) {
        if (IsEqualCLSID(clsid, id)) {
            auto* factory = new Factory(Cls(cls));
            const HRESULT hr = factory->QueryInterface(iid, out);
            factory->Release();
            return hr;
        }
    }
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT WINAPI DllCanUnloadNow()
{
    return S_FALSE; // the desktop lives as long as the process
}

// Classes under HKCR\CLSID (machine-wide: Wine ignores per-user class registrations) and the
// type library under HKCR\TypeLib.
HRESULT WINAPI DllRegisterServer()
{
    // Requires all five coclasses. A failure in a later class returns after earlier classes have
    // already been written.
    ITypeLib* lib = nullptr;
    const auto ids = classIds();
    if (ids.size() != 5)
        return SELFREG_E_CLASS;
    for (const auto& [cls, id] : ids) {
        const std::wstring key = L"CLSID\\" + guidText(id);
        HKEY k = nullptr, server = nullptr;
        bool ok = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &k, nullptr) == ERROR_SUCCESS;
        ok = ok && setValue(k, nullptr,
                            L"Zelvanta test double: " +
                                std::wstring(g_classNames[cls],
                                             g_classNames[cls] + std::strlen(g_classNames[cls])));
        ok = ok && RegCreateKeyExW(k, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &server,
                                   nullptr) == ERROR_SUCCESS;
        ok = ok && setValue(server, nullptr, modulePath()) &&
             setValue(server, L"ThreadingModel", L"Apartment");
        if (server)
            RegCloseKey(server);
        if (k)
            RegCloseKey(k);
        if (!ok)
            return SELFREG_E_CLASS;
    }
    // REGKIND_REGISTER registers the type library under HKCR\TypeLib.
    if (FAILED(LoadTypeLibEx(modulePath().c_str(), REGKIND_REGISTER, &lib)))
        return SELFREG_E_TYPELIB;
    lib->Release();
    return S_OK;
}

// Removes each class key, then unregisters the library by its own attributes. Failures are ignored
// and S_OK is always returned.
HRESULT WINAPI DllUnregisterServer()
{
    ITypeLib* lib = nullptr;
    const auto ids = classIds(&lib);
    for (const auto& [cls, id] : ids)
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + guidText(id)).c_str());
    if (lib) {
        TLIBATTR* attr = nullptr;
        if (SUCCEEDED(lib->GetLibAttr(&attr))) {
            UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                              attr->syskind);
            lib->ReleaseTLibAttr(attr);
        }
        lib->Release();
    }
    return S_OK;
}

// The failure description and the writes-to-pass count are left as they are. With both counters
// off, saveDesktop writes no failure lines, so the next load starts clean. The call log is
// truncated to empty.
void FakeReset()
{
    Shared shared;
    g_users.clear();
    g_conduits.clear();
    g_failDispId = -1;
    g_writesToFail = 0;
    g_changed = true;
    writeFile(callLogFile(), {}, false);
}

// Users are appended as given; a repeated id is stored again.
void FakeAddUser(int id, const wchar_t* name)
{
    Shared shared;
    g_users.push_back({id, name});
    g_changed = true;
}

// Exactly four bytes of creator are read, so the caller must pass at least four. The actions are
// not range-checked.
void FakeAddConduit(const char* creator, const wchar_t* name, int permanent, int nextSync)
{
    Shared shared;
    g_conduits.push_back({std::string(creator, 4), name, permanent, nextSync});
    g_changed = true;
}

// Matches the first conduit with the same four bytes; the selected user plays no part. Nothing is
// changed, so nothing is saved.
int FakeAction(const char* creator, int which)
{
    Shared shared;
    for (const auto& c : g_conduits) {
        if (c.creator == std::string(creator, 4))
            return which == 0 ? c.permanent : c.nextSync;
    }
    return -2;
}

namespace
{

// Returns the size needed including the null. At most size - 1 bytes are copied before the null.
// For "ab\n", it returns 4; a 2-byte buffer receives "a".
int copyOut(const std::string& text, char* buffer, int size)
{
    if (buffer && size > 0) {
        const std::size_t n = std::min(text.size(), std::size_t(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return int(text.size()) + 1;
}

} // namespace

// Read under the lock, so no Invoke is halfway through appending a line.
int FakeCallLog(char* buffer, int size)
{
    Shared shared;
    return copyOut(readFile(callLogFile()), buffer, size);
}

// Unlike the desktop file, the creator is written raw and the name unescaped.
int FakeList(char* buffer, int size)
{
    Shared shared;
    std::string text;
    for (const auto& c : g_conduits)
        text += c.creator + "\t" + std::to_string(c.permanent) + "\t" + std::to_string(c.nextSync) +
                "\t" + utf8(c.name.data(), c.name.size()) + "\n";
    return copyOut(text, buffer, size);
}

// A null description cancels a pending failure.
void FakeFailNext(int dispId, const wchar_t* description)
{
    Shared shared;
    g_failDispId = description ? dispId : -1;
    g_failDescription = description ? description : L"";
    g_changed = true;
}

// first counts from 1: first 3 and count 2 let writes 1 and 2 pass and fail writes 3 and 4. A null
// description turns write failures off.
void FakeFailWrites(int first, int count, const wchar_t* description)
{
    Shared shared;
    g_writesToPass = first - 1;
    g_writesToFail = description ? count : 0;
    g_writeFailDescription = description ? description : L"";
    g_changed = true;
}

// Takes no lock: the count belongs to this process, not to the shared files.
int FakeLiveObjects()
{
    return int(g_liveObjects);
}

} // extern "C"
