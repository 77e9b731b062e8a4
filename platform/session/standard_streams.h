// The standard streams a program is started with.
#pragma once

namespace zelvanta::session
{

// Opens the standard descriptors (input, output, error) that the starter left closed on the null
// device, before anything else opens a file: otherwise the next file opened takes that number,
// and whatever is written to stderr lands in it.
void openClosedStandardStreams();

} // namespace zelvanta::session
