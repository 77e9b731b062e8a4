/*
 * Measures nothing: every window, made or not, gets null margins here.
 */
#include "platform/forms/native_frame.h"

namespace zelvanta::forms
{

QMargins nativeFrame(const QWidget*)
{
    return {};
}

} // namespace zelvanta::forms
