/*
 * Registers the three detail windows in the Detail group, each with a factory that builds it when
 * asked. The Advanced and Information factories capture `library` by reference, so it must outlive
 * them.
 */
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
                [&library](forms::Registry& w) { return new FrmAdv(w, library); });
    windows.add(window::FrmInfo, WindowGroup::Detail,
                [&library](forms::Registry& w) { return new FrmInfo(w, library); });
    windows.add(window::FrmAbout, WindowGroup::Detail,
                [](forms::Registry& w) { return new FrmAbout(w); });
}

} // namespace zelvanta::detail
