/*
 * Redirects HKEY_CURRENT_USER, for this process only, to a key named after the process ID under
 * Software\Zelvanta tests. The constructor deletes any leftover tree first, then creates the key
 * and overrides the predefined handle. The destructor ends the override, closes the handle and
 * deletes the tree again.
 */
#include "tests/support/registry_sandbox.h"

#include <windows.h>

namespace zelvanta::testing
{

RegistrySandbox::RegistrySandbox()
    : m_path(L"Software\\Zelvanta tests\\" + std::to_wstring(GetCurrentProcessId()))
{
    // A key left behind by an earlier process with the same ID is removed, so each sandbox starts
    // empty.
    RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    HKEY key = nullptr;
    m_ok = RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr) == ERROR_SUCCESS &&
           RegOverridePredefKey(HKEY_CURRENT_USER, key) == ERROR_SUCCESS;
    m_key = key;
}

RegistrySandbox::~RegistrySandbox()
{
    // The override is lifted first, so the deletes below reach the real HKEY_CURRENT_USER.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (m_key)
        RegCloseKey(static_cast<HKEY>(m_key));
    RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    // RegDeleteKeyW fails while the key still has subkeys, so the shared parent stays as long as
    // another suite's key is under it.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zelvanta tests"); // once no suite uses it
}

void RegistrySandbox::clear()
{
    // With a null subkey, RegDeleteTreeW empties the sandbox key's values and subkeys but keeps
    // the key itself open.
    RegDeleteTreeW(static_cast<HKEY>(m_key), nullptr);
}

bool RegistrySandbox::makeVolatile(const std::wstring& path)
{
    HKEY key = nullptr;
    const bool made =
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (key)
        RegCloseKey(key);
    return made;
}

} // namespace zelvanta::testing
