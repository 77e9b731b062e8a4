// Windows tests: HKEY_CURRENT_USER of this process redirected to a fresh key of its own, so that
// a suite run on a real desktop leaves the user's registry (the Run key among it) alone.
#pragma once

#include <string>

namespace zelvanta::testing
{

class RegistrySandbox
{
public:
    RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;
    ~RegistrySandbox();

    // True when HKEY_CURRENT_USER leads into the sandbox.
    bool isValid() const { return m_ok; }
    // Empties it again.
    void clear();
    // Makes `path` (under HKEY_CURRENT_USER) a volatile key, under which no lasting key can be
    // made: on Windows as under Wine, a write that fails.
    bool makeVolatile(const std::wstring& path);

private:
    std::wstring m_path;
    void* m_key = nullptr; // HKEY
    bool m_ok = false;
};

} // namespace zelvanta::testing
