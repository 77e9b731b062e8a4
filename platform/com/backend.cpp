// The handheld maker's HotSync control library behind the platform seam, through COM.
#include "platform/library.h"

#include "platform/com/com_library.h"

#include <sddl.h>

namespace zelvanta::platform
{

namespace
{

// Finds the library's classes at the first object a window asks for, so that a library that is
// not installed fails where start-up reports failures: in loading the quick window.
class DeferredComLibrary : public settings::Library
{
public:
    std::unique_ptr<settings::Dispatch> create(settings::LibraryClass cls) override
    {
        if (!m_library)
            m_library = std::make_unique<com::ComLibrary>();
        return m_library->create(cls);
    }

private:
    std::unique_ptr<com::ComLibrary> m_library;
};

} // namespace

std::unique_ptr<settings::Library> openLibrary()
{
    return std::make_unique<DeferredComLibrary>();
}

void declareLibraryWindows(settings::Library&, forms::Registry&) {}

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
