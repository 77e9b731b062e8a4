#include "detail/detail.h"

#include "detail/frmabout.h"
#include "detail/frmadv.h"
#include "detail/frminfo.h"
#include "platform/forms/window_names.h"

namespace zelvanta::detail
{

void registerDetailWindows(forms::Registry& windows, settings::Library& library)
{
    using forms::WindowGroup;
    // The constructors run the load; one that throws leaves no window behind.
    windows.add(window::FrmAdv, WindowGroup::Detail,
                [&library](forms::Registry&) { return new FrmAdv(library); });
    windows.add(window::FrmInfo, WindowGroup::Detail,
                [&library](forms::Registry&) { return new FrmInfo(library); });
    windows.add(window::FrmAbout, WindowGroup::Detail,
                [](forms::Registry&) { return new FrmAbout(); });
}

} // namespace zelvanta::detail
