#pragma once

#include <stdexcept>
#include <string>

namespace zelvanta
{

// A library call that cannot be honoured. The message names the operation and the file.
class HotSyncError : public std::runtime_error
{
public:
    explicit HotSyncError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace zelvanta
