// The HotSync control library of Windows for start-up: the handheld maker's own, through COM.
#include "platform/com/com_library.h"

#include <memory>
#include <string>

#include <sddl.h>

namespace zelvanta::platform
{

std::unique_ptr<settings::Library> openLibrary()
{
    return std::make_unique<com::ComLibrary>();
}

// The HotSync software keeps one configuration per Windows user.
std::string configurationKey()
{
    std::string key = "PALMCNTL";
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return key;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    wchar_t* sid = nullptr;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        key += ' ' + com::narrow(sid);
        LocalFree(sid);
    }
    CloseHandle(token);
    return key;
}

} // namespace zelvanta::platform
