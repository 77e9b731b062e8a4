// The handheld maker's HotSync control library on Windows: its five classes as COM objects,
// reached through IDispatch::Invoke by DISPID alone.
#pragma once

#include "settings/dispatch.h"

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include <array>
#include <string>
#include <string_view>

namespace zelvanta::com
{

// The type library that names the classes, and the variable that can name them instead.
inline constexpr wchar_t TypeLibraryName[] = L"PALMCNTLLib";
inline constexpr wchar_t ClassIdsVariable[] = L"ZELVANTA_PALMCNTL_CLSIDS";

// One CLSID per LibraryClass, in the enum's order.
using ClassIds = std::array<CLSID, 5>;

// Finds the coclasses UserManager, UserData, ConduitManager, ConduitData and HotSyncApi in the
// registered type library called `typeLibName` (newest version wins). Throws HotSyncError when
// no such library is registered or a class is missing from it.
ClassIds findClassIds(std::wstring_view typeLibName);

// The CLSIDs for this run: those named in ZELVANTA_PALMCNTL_CLSIDS
// ("UserManager={...};HotSyncApi={...}"), the others from the type library. Reads the
// environment afresh; a malformed variable is a HotSyncError that names it.
ClassIds classIdsFromEnvironment();

// classIdsFromEnvironment(), looked up once per run.
const ClassIds& libraryClassIds();

// Initialises COM for the calling thread (apartment-threaded) once; undone at thread exit.
void initializeThread();

class ComLibrary : public settings::Library
{
public:
    ComLibrary() : ComLibrary(libraryClassIds()) {}
    explicit ComLibrary(const ClassIds& ids);

    // Each object is released when the window that holds it lets it go.
    std::unique_ptr<settings::Dispatch> create(settings::LibraryClass cls) override;

private:
    ClassIds m_ids;
};

// Texts cross the COM boundary as UTF-16 and are UTF-8 everywhere else.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// "<system text> (0x80020009)" for a failed HRESULT.
std::string describeHResult(HRESULT hr);

} // namespace zelvanta::com
