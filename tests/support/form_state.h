// What a window keeps to itself and no control shows, read by the suites from outside the
// product.
#pragma once

#include "platform/forms/form.h"
#include "platform/forms/roster_form.h"

#include <QScrollArea>

namespace zelvanta::testing
{

// The rows scroll because the window would not fit the screen.
inline bool rowsScroll(const forms::Form& w)
{
    return w.findChild<QScrollArea*>(QStringLiteral("rowsScroll"), Qt::FindDirectChildrenOnly);
}

// The conduits a list window listed at its last load: none where its designed row stands empty.
inline int conduitCount(const forms::RosterForm& w)
{
    // N is the window's own; a member pointer named through a class of its kind reads it.
    struct Reader : forms::RosterForm {
        static int of(const forms::RosterForm& w) { return w.*&Reader::N; }
    };
    return Reader::of(w);
}

} // namespace zelvanta::testing
