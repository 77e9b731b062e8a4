#include "platform/session/standard_streams.h"

namespace zelvanta::session
{

// A window program has no standard handles to take over.
void openClosedStandardStreams() {}

} // namespace zelvanta::session
