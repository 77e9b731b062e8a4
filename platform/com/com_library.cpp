/*
 * Drives the HotSync control library through COM late binding. libraryClassIds works out the five
 * class ids once per process: from an environment variable of semicolon-separated Name={CLSID}
 * entries, with any class it leaves out looked up in the newest registered type library of the
 * expected name. ComLibrary::create instantiates a class, in this process or as a local server,
 * and wraps its IDispatch in a ComDispatch. ComDispatch::invoke turns Args into VARIANTs, calls
 * Invoke, copies by-reference results back and converts the answer into a Value. The constructor,
 * create and the id lookups first join the thread to a single-threaded apartment that lasts as
 * long as the thread, and every failure throws HotSyncError with a Reason and a detail text.
 */
#include "platform/com/com_library.h"

#include "settings/hotsync.h"
#include "settings/hotsync_error.h"

#include <oleauto.h>

#include <cstdio>
#include <cwctype>
#include <optional>
#include <vector>

using namespace zelvanta::settings;

namespace zelvanta::com
{

namespace
{

// slot uses each enum value directly as an index into five-element arrays, so each class's value
// must be below five.
constexpr LibraryClass allClasses[] = {LibraryClass::UserManager, LibraryClass::UserData,
                                       LibraryClass::ConduitManager, LibraryClass::ConduitData,
                                       LibraryClass::HotSyncApi};

std::size_t slot(LibraryClass cls)
{
    return static_cast<std::size_t>(cls);
}

// Owns one COM interface pointer.
template <class T> class Ref
{
public:
    Ref() = default;
    explicit Ref(T* p) : m_p(p) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref()
    {
        if (m_p)
            m_p->Release();
    }
    // out() hands the pointer's slot to a COM call to fill; it releases nothing already held, so
    // it is only used on an empty Ref.
    T** out() { return &m_p; }
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }

private:
    T* m_p = nullptr;
};

// Owns one BSTR.
class Bstr
{
public:
    Bstr() = default;
    // Builds a length-counted BSTR, so embedded nulls survive the conversion; a failed allocation
    // throws LibraryFailed with the out-of-memory text.
    explicit Bstr(std::string_view utf8)
    {
        const std::wstring w = widen(utf8);
        m_s = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        if (!m_s)
            throw HotSyncError(Reason::LibraryFailed, {}, describeHResult(E_OUTOFMEMORY));
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(m_s); }
    // Like Ref::out(), this overwrites without freeing; it fills fresh Bstrs and adopts the BSTRs
    // an EXCEPINFO holds.
    BSTR* out() { return &m_s; }
    // Hands ownership to the caller and leaves the destructor nothing to free.
    BSTR release()
    {
        BSTR s = m_s;
        m_s = nullptr;
        return s;
    }
    std::string utf8() const { return m_s ? narrow({m_s, SysStringLen(m_s)}) : std::string(); }
    std::wstring_view view() const
    {
        return m_s ? std::wstring_view(m_s, SysStringLen(m_s)) : std::wstring_view();
    }

private:
    BSTR m_s = nullptr;
};

std::string guidText(const GUID& g)
{
    wchar_t buf[40] = {};
    // The braced GUID form is 38 characters plus the null, so 40 is enough.
    StringFromGUID2(g, buf, 40);
    return narrow(buf);
}

// The text of an EXCEPINFO or HRESULT; frees what the EXCEPINFO holds.
std::string failureText(HRESULT hr, EXCEPINFO& info, UINT argError, std::size_t argCount)
{
    std::string text;
    if (hr == DISP_E_EXCEPTION) {
        if (info.pfnDeferredFillIn)
            info.pfnDeferredFillIn(&info);
        // Adopting all three BSTRs frees them at scope exit, the help file included, even though
        // it is never read.
        Bstr description, source, help;
        *description.out() = info.bstrDescription;
        *source.out() = info.bstrSource;
        *help.out() = info.bstrHelpFile;
        text = description.utf8();
        const HRESULT code = info.scode;
        // With no description, the text of scode is used, or of hr itself when scode is zero. A
        // description is followed by scode in hex, or else by wCode in decimal when that is set.
        if (text.empty())
            text = describeHResult(code ? code : hr);
        else if (code) {
            char buf[32];
            std::snprintf(buf, sizeof buf, " (0x%08lX)", static_cast<unsigned long>(code));
            text += buf;
        } else if (info.wCode) {
            text += " (error " + std::to_string(info.wCode) + ")";
        }
        return text;
    }
    text = describeHResult(hr);
    // argError indexes rgvarg, which holds the arguments last to first, so argCount - argError
    // gives the 1-based position in the caller's order: with 3 arguments, argError 0 names
    // argument 3.
    if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND) && argError < argCount)
        text += ", argument " + std::to_string(argCount - argError);
    return text;
}

// What the library answered, as a Value. Integers of any width become 32-bit.
Value fromVariant(VARIANT& v, const std::string& operation)
{
    VARIANT plain;
    VariantInit(&plain);
    // VariantCopyInd unwraps a by-reference answer into an owned copy, and Clear frees that copy
    // on every return or throw.
    if (const HRESULT hr = VariantCopyInd(&plain, &v); FAILED(hr))
        throw HotSyncError(Reason::NoAnswer, {}, operation + ": " + describeHResult(hr));
    struct Clear {
        VARIANT& v;
        ~Clear() { VariantClear(&v); }
    } clear{plain};

    switch (V_VT(&plain)) {
    case VT_EMPTY:
    case VT_NULL:
        return {};
    case VT_BSTR:
        // A null BSTR reads as an empty string.
        return V_BSTR(&plain) ? narrow({V_BSTR(&plain), SysStringLen(V_BSTR(&plain))})
                              : std::string();
    case VT_I4:
        return std::int32_t(V_I4(&plain));
    default:
        // Other types are coerced in place. A value that does not convert throws, naming the type
        // of v as received, which may still carry VT_BYREF.
        if (SUCCEEDED(VariantChangeType(&plain, &plain, 0, VT_I4)))
            return std::int32_t(V_I4(&plain));
        throw HotSyncError(Reason::NoAnswer, {},
                           operation + ": VARIANT type " + std::to_string(V_VT(&v)));
    }
}

class ComDispatch : public Dispatch
{
public:
    // The class is kept only to name the operation in results and errors; Ref releases the object
    // with this dispatch.
    ComDispatch(LibraryClass cls, IDispatch* object) : m_cls(cls), m_object(object) {}

    Value invoke(std::int32_t dispId, CallKind kind, Args& args) override
    {
        const std::size_t n = args.size();
        // Invoke takes the arguments last to first; by-reference ones point into these.
        std::vector<VARIANTARG> vargs(n);
        // These vectors are sized once and never resized, so the pointers stored in vargs stay
        // valid through Invoke. VariantClear does not free what a VT_BYREF variant points to, so
        // refTexts owns the by-reference strings, including any the callee puts in their place.
        std::vector<LONG> refInts(n, 0);
        std::vector<Bstr> refTexts(n);
        for (auto& v : vargs)
            VariantInit(&v);
        struct ClearAll {
            std::vector<VARIANTARG>& v;
            ~ClearAll()
            {
                for (auto& a : v)
                    VariantClear(&a);
            }
        } clearAll{vargs};

        for (std::size_t i = 0; i < n; ++i) {
            // Reverses the order: with arguments a, b, c, a goes to vargs[2] and c to vargs[0].
            VARIANTARG& v = vargs[n - 1 - i];
            const Arg& arg = args[i];
            if (const auto* number = std::get_if<std::int32_t>(&arg.value)) {
                if (arg.byRef) {
                    refInts[i] = *number;
                    V_VT(&v) = VT_I4 | VT_BYREF;
                    V_I4REF(&v) = &refInts[i];
                } else {
                    V_VT(&v) = VT_I4;
                    V_I4(&v) = *number;
                }
            } else if (const auto* text = std::get_if<std::string>(&arg.value)) {
                // release hands the string either to refTexts or to the variant, which ClearAll
                // frees.
                Bstr b(*text);
                if (arg.byRef) {
                    *refTexts[i].out() = b.release();
                    V_VT(&v) = VT_BSTR | VT_BYREF;
                    V_BSTRREF(&v) = refTexts[i].out();
                } else {
                    V_VT(&v) = VT_BSTR;
                    V_BSTR(&v) = b.release();
                }
            } else {
                // Any argument holding neither an integer nor a string is sent as a missing
                // optional argument.
                V_VT(&v) = VT_ERROR;
                V_ERROR(&v) = DISP_E_PARAMNOTFOUND; // an optional argument left out
            }
        }

        // Reads and methods go with both flags, as Visual Basic's late binding sends them: we
        // know the DISPIDs but not whether the library declares a member as property or method.
        DISPID putId = DISPID_PROPERTYPUT;
        // Fields in order: arguments, named-argument ids, argument count, named count.
        DISPPARAMS params{vargs.data(), nullptr, static_cast<UINT>(n), 0};
        WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
        // A put must name its value argument with DISPID_PROPERTYPUT, and Invoke is given no
        // result variant for it.
        if (kind == CallKind::PropertyPut) {
            flags = DISPATCH_PROPERTYPUT;
            params.rgdispidNamedArgs = &putId; // the value put is the last argument, rgvarg[0]
            params.cNamedArgs = 1;
        }

        VARIANT result;
        VariantInit(&result);
        struct ClearResult {
            VARIANT& v;
            ~ClearResult() { VariantClear(&v); }
        } clearResult{result};
        EXCEPINFO info{};
        UINT argError = 0;
        const HRESULT hr =
            m_object->Invoke(dispId, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                             kind == CallKind::PropertyPut ? nullptr : &result, &info, &argError);

        // The operation is named by the caller (settings/hotsync.cpp); a call that is none of
        // the known ones keeps its class and DISPID in the detail.
        const std::string operation = callName(m_cls, dispId, kind);
        if (FAILED(hr)) {
            const bool known = operationOf(m_cls, dispId, kind) != Operation::Unknown;
            throw HotSyncError(Reason::LibraryFailed, {},
                               (known ? std::string() : operation + " failed: ") +
                                   failureText(hr, info, argError, n));
        }

        // Whatever the callee left in a by-reference argument is what the caller gets back.
        for (std::size_t i = 0; i < n; ++i) {
            // Only by-reference integers and strings are refreshed; a missing-argument slot keeps
            // its value.
            if (!args[i].byRef)
                continue;
            if (std::holds_alternative<std::int32_t>(args[i].value))
                args[i].value = std::int32_t(refInts[i]);
            else if (std::holds_alternative<std::string>(args[i].value))
                args[i].value = refTexts[i].utf8();
        }
        // By this point the by-reference arguments are already updated, even if the conversion
        // throws.
        return fromVariant(result, operation);
    }

private:
    LibraryClass m_cls;
    Ref<IDispatch> m_object;
};

struct Apartment {
    // CoInitializeEx runs when the object is built. CoUninitialize balances it only on success,
    // where S_FALSE also counts.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~Apartment()
    {
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
};

// Version key names are hexadecimal major.minor: "1.a" gives (1, 10), while "1", "1.0.0" or a part
// above 0xFFFF give nullopt.
std::optional<std::pair<WORD, WORD>> parseVersion(const wchar_t* text)
{
    wchar_t* end = nullptr;
    const unsigned long major = std::wcstoul(text, &end, 16);
    if (end == text || *end != L'.')
        return std::nullopt;
    const wchar_t* minorText = end + 1;
    const unsigned long minor = std::wcstoul(minorText, &end, 16);
    if (end == minorText || *end != L'\0' || major > 0xFFFF || minor > 0xFFFF)
        return std::nullopt;
    return std::pair<WORD, WORD>(WORD(major), WORD(minor));
}

// The newest registered type library whose own name is `name`.
ITypeLib* loadRegisteredTypeLib(std::wstring_view name)
{
    // Walks HKEY_CLASSES_ROOT\TypeLib: each subkey that parses as a GUID, then each of its version
    // subkeys, loading the library and comparing its own name.
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"TypeLib", 0, KEY_READ, &root) != ERROR_SUCCESS)
        return nullptr;
    ITypeLib* best = nullptr;
    std::pair<WORD, WORD> bestVersion{0, 0};
    wchar_t libText[64];
    for (DWORD i = 0;; ++i) {
        DWORD len = 64;
        // A name over 63 characters is skipped by moving to the next index; any other error,
        // ERROR_NO_MORE_ITEMS included, ends the walk.
        const LONG rc = RegEnumKeyExW(root, i, libText, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            break;
        GUID libId;
        HKEY libKey = nullptr;
        if (FAILED(CLSIDFromString(libText, &libId)) ||
            RegOpenKeyExW(root, libText, 0, KEY_READ, &libKey) != ERROR_SUCCESS)
            continue;
        wchar_t versionText[64];
        for (DWORD j = 0;; ++j) {
            DWORD vlen = 64;
            const LONG vrc =
                RegEnumKeyExW(libKey, j, versionText, &vlen, nullptr, nullptr, nullptr, nullptr);
            if (vrc == ERROR_MORE_DATA)
                continue;
            if (vrc != ERROR_SUCCESS)
                break;
            const auto version = parseVersion(versionText);
            // Versions compare major first, across all GUIDs. Only versions newer than the current
            // best are loaded, so an equal version under another GUID loses to the one found
            // first.
            if (!version || (best && *version <= bestVersion))
                continue;
            ITypeLib* lib = nullptr;
            if (FAILED(
                    LoadRegTypeLib(libId, version->first, version->second, LOCALE_NEUTRAL, &lib)))
                continue;
            Bstr libName;
            // Index -1 asks for the library's own name, and CompareStringOrdinal with TRUE ignores
            // case.
            if (SUCCEEDED(lib->GetDocumentation(-1, libName.out(), nullptr, nullptr, nullptr)) &&
                CompareStringOrdinal(libName.view().data(), int(libName.view().size()), name.data(),
                                     int(name.size()), TRUE) == CSTR_EQUAL) {
                if (best)
                    best->Release();
                // best keeps the reference LoadRegTypeLib gave; the caller owns the pointer
                // returned. It is nullptr when nothing matches or the TypeLib key cannot be
                // opened.
                best = lib;
                bestVersion = *version;
            } else {
                lib->Release();
            }
        }
        RegCloseKey(libKey);
    }
    RegCloseKey(root);
    return best;
}

std::string trimmed(std::string s)
{
    // Strips only spaces and tabs, from both ends; an all-blank string becomes empty.
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::wstring widen(std::string_view utf8)
{
    // The first call measures and the second fills; empty input returns early because a zero
    // length makes the conversion call fail.
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::string describeHResult(HRESULT hr)
{
    wchar_t* buffer = nullptr;
    const DWORD len = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = len ? std::wstring(buffer, len) : std::wstring();
    LocalFree(buffer);
    // System messages end in a line break, which is dropped before the hex code is added in
    // parentheses; a code without text gives "error 0x" and eight hex digits.
    while (!text.empty() && std::iswspace(text.back()))
        text.pop_back();
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return text.empty() ? "error " + std::string(code) : narrow(text) + " (" + code + ")";
}

void initializeThread()
{
    // thread_local runs CoInitializeEx once per thread and undoes it at thread exit; later calls
    // only check the stored result.
    thread_local Apartment apartment;
    // A thread already in the multithreaded apartment can still create the objects.
    if (FAILED(apartment.hr) && apartment.hr != RPC_E_CHANGED_MODE)
        throw HotSyncError(Reason::ComUnavailable, {}, describeHResult(apartment.hr));
}

// Scans the coclasses for the five class names and takes each id from its TYPEATTR. NotRegistered
// also names the environment variable, which can supply the ids instead.
ClassIds findClassIds(std::wstring_view typeLibName)
{
    initializeThread();
    const std::string libName = narrow(typeLibName);
    Ref<ITypeLib> lib(loadRegisteredTypeLib(typeLibName));
    if (!lib.get())
        throw HotSyncError(Reason::NotRegistered, {libName, narrow(ClassIdsVariable)});

    std::array<bool, 5> found{};
    ClassIds ids{};
    const UINT count = lib->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind;
        if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS)
            continue;
        Bstr name;
        if (FAILED(lib->GetDocumentation(int(i), name.out(), nullptr, nullptr, nullptr)))
            continue;
        for (LibraryClass cls : allClasses) {
            if (name.utf8() != libraryClassName(cls))
                continue;
            Ref<ITypeInfo> info;
            TYPEATTR* attr = nullptr;
            if (FAILED(lib->GetTypeInfo(i, info.out())) || FAILED(info->GetTypeAttr(&attr)))
                continue;
            // Should two coclasses share a name, the later one wins.
            ids[slot(cls)] = attr->guid;
            found[slot(cls)] = true;
            info->ReleaseTypeAttr(attr);
        }
    }
    // Every class must be found, or the first missing one is named in NotTheLibrary.
    for (LibraryClass cls : allClasses) {
        if (!found[slot(cls)])
            throw HotSyncError(Reason::NotTheLibrary,
                               {libName, std::string(libraryClassName(cls))});
    }
    return ids;
}

ClassIds classIdsFromEnvironment()
{
    initializeThread();
    const std::string variable = narrow(ClassIdsVariable);
    std::wstring value(256, L'\0');
    DWORD len = GetEnvironmentVariableW(ClassIdsVariable, value.data(), DWORD(value.size()));
    // When the buffer is too small the call returns the size including the null; the second call
    // then returns one less, so resize leaves only the characters. An unset variable gives 0 and
    // an empty list.
    if (len >= value.size()) {
        value.resize(len);
        len = GetEnvironmentVariableW(ClassIdsVariable, value.data(), DWORD(value.size()));
    }
    value.resize(len);

    std::array<std::optional<CLSID>, 5> named;
    std::string text = narrow(value);
    std::size_t start = 0;
    // Using <= lets the text after the last semicolon count as an entry. Empty entries are
    // skipped, so "A={...};;B={...}" yields two.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string entry = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (entry.empty())
            continue;
        const std::size_t eq = entry.find('=');
        const std::string name = trimmed(entry.substr(0, std::min(eq, entry.size())));
        bool known = false;
        for (LibraryClass cls : allClasses) {
            if (name != libraryClassName(cls))
                continue;
            known = true;
            CLSID id;
            // With no '=', eq + 1 wraps to 0, but that text is unused because the check on eq
            // throws first.
            const std::wstring idText = widen(trimmed(entry.substr(eq + 1)));
            if (eq == std::string::npos || FAILED(CLSIDFromString(idText.c_str(), &id)))
                throw HotSyncError(Reason::BadClassId, {variable, entry, name});
            // A class named twice keeps its later id.
            named[slot(cls)] = id;
        }
        // Any unknown name throws, a blank name before '=' included.
        if (!known)
            throw HotSyncError(Reason::UnknownClass, {variable, name});
    }

    ClassIds ids{};
    bool complete = true;
    for (const auto& id : named)
        complete = complete && id.has_value();
    // The type library is needed whenever any class is left unnamed; the named ids then override
    // the ones found.
    if (!complete)
        ids = findClassIds(TypeLibraryName);
    for (LibraryClass cls : allClasses) {
        if (named[slot(cls)])
            ids[slot(cls)] = *named[slot(cls)];
    }
    return ids;
}

const ClassIds& libraryClassIds()
{
    // Computed once per process; if it throws, the next call tries again, as a throwing static
    // initialization is retried.
    static const ClassIds ids = classIdsFromEnvironment();
    return ids;
}

ComLibrary::ComLibrary(const ClassIds& ids) : m_ids(ids)
{
    initializeThread();
}

namespace
{

// Whether the class is registered only for programs of the other bitness (a 32-bit library's
// registration sits under WOW6432Node, which a 64-bit program does not see, and the other way).
bool registeredForOtherBitnessOnly(const CLSID& id)
{
    const std::wstring key = L"CLSID\\" + widen(guidText(id)) + L"\\InprocServer32";
    // Which registry view is this process's own is decided by pointer size at compile time.
    const REGSAM own = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    const REGSAM other = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    auto registered = [&](REGSAM view) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    };
    return registered(other) && !registered(own);
}

} // namespace

std::unique_ptr<Dispatch> ComLibrary::create(LibraryClass cls)
{
    initializeThread();
    const CLSID& id = m_ids[slot(cls)];
    IDispatch* object = nullptr;
    // In this process first; then as a local server (a 32-bit library can be set up to run in the
    // system's surrogate for a 64-bit program). Where both fail, both reasons are told.
    const HRESULT inProcess = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                               reinterpret_cast<void**>(&object));
    // On success the new reference goes to ComDispatch's Ref.
    if (SUCCEEDED(inProcess))
        return std::make_unique<ComDispatch>(cls, object);
    const HRESULT local = CoCreateInstance(id, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                           reinterpret_cast<void**>(&object));
    if (SUCCEEDED(local))
        return std::make_unique<ComDispatch>(cls, object);

    const std::string detail = std::string(libraryClassName(cls)) + " " + guidText(id) +
                               ": in this process: " + describeHResult(inProcess) +
                               "; as a local server: " + describeHResult(local);
    // For a 64-bit process with the class only in the 32-bit view, the arguments are {"32", "64"}:
    // needed, then own.
    if (registeredForOtherBitnessOnly(id)) {
        const std::string mine = sizeof(void*) == 8 ? "64" : "32";
        const std::string needed = sizeof(void*) == 8 ? "32" : "64";
        throw HotSyncError(Reason::WrongBitness, {needed, mine}, detail);
    }
    throw HotSyncError(Reason::CannotCreate, {std::string(libraryClassName(cls))}, detail);
}

} // namespace zelvanta::com
