// The stand-in library behind the platform seam.
#include "platform/library.h"

#include "platform/palmcntl/logwindow.h"
#include "platform/palmcntl/palmcntl.h"

namespace zelvanta::platform
{

std::unique_ptr<settings::Library> openLibrary()
{
    auto library = std::make_unique<palmcntl::PalmCntlLibrary>();
    library->setLogPresenter(palmcntl::presentLog);
    return library;
}

std::string configurationKey()
{
    return palmcntl::HotSyncStore::defaultPath().toStdString();
}

} // namespace zelvanta::platform
