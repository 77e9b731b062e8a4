#include "detail.h"

#include "frmabout.h"
#include "frmadv.h"
#include "frminfo.h"
#include "windows.h"

void registerDetailWindows(zelvanta::Library& library)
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
