#pragma once

#include <stdexcept>
#include <string>

namespace zelvanta::settings
{

// A library call that cannot be honoured. The message names the operation and the file.
class HotSyncError : public std::runtime_error
{
public:
    explicit HotSyncError(const std::string& message) : std::runtime_error(message) {}

    // What failed in words a user understands ("Zelvanta could not read ..."), set by the
    // operation that failed; empty where the message says it all.
    const std::string& summary() const { return m_summary; }
    void setSummary(std::string summary) { m_summary = std::move(summary); }

private:
    std::string m_summary;
};

} // namespace zelvanta::settings
