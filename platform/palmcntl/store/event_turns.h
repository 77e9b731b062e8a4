// Turns of the event loop, for reads that should agree within one of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class QCoreApplication;

namespace zelvanta::palmcntl
{

// One handler's calls (a window's roster load, its refresh, its OK) happen within one turn of the
// event loop, and another process's commit is to be noticed from the next one on. A turn ends
// when the event loop delivers the event posted at its first read: after the handler returned,
// however busy the loop is.
class EventTurns
{
public:
    EventTurns();
    ~EventTurns();
    EventTurns(const EventTurns&) = delete;
    EventTurns& operator=(const EventTurns&) = delete;

    // The current turn on this thread, or nothing when no event loop is running (each read then
    // asks the store).
    std::optional<std::uint64_t> current();

private:
    class End;
    std::unique_ptr<End> m_end; // made at the first turn
};

} // namespace zelvanta::palmcntl
