/*
 * Holds the parts of a failed library call and keeps one English line, m_text, built from them by
 * compose. The constructor and both setters rerun compose, so what() always matches the current
 * operation and path.
 */
#include "settings/hotsync_error.h"

#include "settings/messages.h"

namespace zelvanta::settings
{

HotSyncError::HotSyncError(Reason reason, std::vector<std::string> args, std::string detail,
                           std::string path)
    : m_reason(reason), m_args(std::move(args)), m_detail(std::move(detail)),
      m_path(std::move(path))
{
    compose();
}

void HotSyncError::setOperation(Operation operation)
{
    if (m_operation != Operation::Unknown)
        return;
    m_operation = operation;
    compose();
}

void HotSyncError::setPath(std::string path)
{
    m_path = std::move(path);
    compose();
}

void HotSyncError::compose()
{
    m_text.clear();
    if (m_operation != Operation::Unknown)
        m_text = std::string(operationName(m_operation)) + " failed: ";
    if (!m_path.empty())
        m_text += m_path + ": ";
    // The library's own words stand for themselves where it gave no more.
    if (m_reason == Reason::LibraryFailed && !m_detail.empty()) {
        m_text += m_detail;
        return;
    }
    // Example: reason Busy with args {"30"} and operation WritePermanent reads "WritePermanent
    // failed: The HotSync configuration is busy: … more than 30 seconds. …".
    m_text += fill(reasonSentence(m_reason), m_args);
    if (!m_detail.empty())
        m_text += " (" + m_detail + ")";
}

} // namespace zelvanta::settings
