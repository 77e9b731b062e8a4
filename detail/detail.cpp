#include "detail/detail.h"

#include "detail/frmabout.h"
#include "detail/frmadv.h"
#include "detail/frminfo.h"
#include "platform/forms/registry.h"

namespace zelvanta::detail
{

void registerDetailWindows(zelvanta::settings::Library& library)
{
    // The constructors run the load; one that throws leaves no window behind.
    forms::registerWindow(QStringLiteral("FrmAdv"), [&library] { return new FrmAdv(library); });
    forms::registerWindow(QStringLiteral("FrmInfo"), [&library] { return new FrmInfo(library); });
    forms::registerWindow(QStringLiteral("FrmAbout"), [] { return new FrmAbout(); });
}

void unloadDetailWindows()
{
    for (const char* name : {"FrmAdv", "FrmInfo", "FrmAbout"})
        forms::unload(QLatin1String(name));
}

} // namespace zelvanta::detail
