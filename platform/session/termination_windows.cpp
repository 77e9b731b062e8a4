/*
 * On Windows nothing is caught, so requested() is never emitted.
 */
#include "platform/session/termination.h"

namespace zelvanta::session
{

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {}

TerminationRequests::~TerminationRequests() = default;

} // namespace zelvanta::session
