// The stand-in library behind the platform seam.
#include "platform/library.h"

#include "platform/palmcntl/logwindow.h"
#include "platform/palmcntl/palmcntl.h"

namespace zelvanta::platform
{

std::unique_ptr<settings::Library> openLibrary()
{
    return std::make_unique<palmcntl::PalmCntlLibrary>();
}

void declareLibraryWindows(settings::Library& library, forms::Registry& windows)
{
    // A library of another kind fails the cast and nothing is declared. The presenter captures
    // windows by reference, so the registry must outlive every log request.
    auto* palmCntl = dynamic_cast<palmcntl::PalmCntlLibrary*>(&library);
    if (!palmCntl)
        return;
    palmcntl::declareLogWindows(windows);
    palmCntl->setLogPresenter(
        [&windows](const palmcntl::HotSyncLog& log) { palmcntl::presentLog(windows, log); });
}

std::string configurationKey()
{
    return palmcntl::HotSyncStore::defaultPath().toStdString();
}

} // namespace zelvanta::platform
