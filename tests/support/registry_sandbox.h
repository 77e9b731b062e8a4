// Windows tests: HKEY_CURRENT_USER of this process redirected to a fresh key of its own, so that
// a suite run on a real desktop leaves the user's registry (the Run key among it) alone.
#pragma once

#include <windows.h>

#include <string>

namespace zelvanta::testing
{

class RegistrySandbox
{
public:
    RegistrySandbox()
        : m_path(L"Software\\Zelvanta tests\\" + std::to_wstring(GetCurrentProcessId()))
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        m_ok = RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &m_key, nullptr) == ERROR_SUCCESS &&
               redirect();
    }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;
    ~RegistrySandbox()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (m_key)
            RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zelvanta tests"); // once no suite uses it
    }

    // True when HKEY_CURRENT_USER leads into the sandbox.
    bool isValid() const { return m_ok; }
    // Leads HKEY_CURRENT_USER into the sandbox again (after a test pointed it elsewhere).
    bool redirect() { return RegOverridePredefKey(HKEY_CURRENT_USER, m_key) == ERROR_SUCCESS; }
    // The sandbox's own key, under which HKEY_CURRENT_USER's keys are found.
    HKEY key() const { return m_key; }
    // Empties it again.
    void clear() { RegDeleteTreeW(m_key, nullptr); }

private:
    std::wstring m_path;
    HKEY m_key = nullptr;
    bool m_ok = false;
};

} // namespace zelvanta::testing
