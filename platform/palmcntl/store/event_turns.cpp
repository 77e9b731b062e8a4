#include "platform/palmcntl/store/event_turns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace zelvanta::palmcntl
{

// Receives the event that ends a turn. Its pending event goes with it when it is deleted.
class EventTurns::End : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        pending = false;
        ++turn;
        return true;
    }

    std::uint64_t turn = 0;
    bool pending = false;
    QCoreApplication* app = nullptr; // whose queue holds the pending event
};

EventTurns::EventTurns() = default;

EventTurns::~EventTurns() = default;

std::optional<std::uint64_t> EventTurns::current()
{
    if (!QCoreApplication::instance() || QThread::currentThread()->loopLevel() == 0)
        return std::nullopt;
    if (!m_end)
        m_end = std::make_unique<End>();
    // An application that ended took its queue, and the pending event, with it.
    if (m_end->app != QCoreApplication::instance()) {
        m_end->app = QCoreApplication::instance();
        m_end->pending = false;
        ++m_end->turn;
    }
    if (!m_end->pending) {
        m_end->pending = true;
        QCoreApplication::postEvent(m_end.get(), new QEvent(QEvent::User));
    }
    return m_end->turn;
}

} // namespace zelvanta::palmcntl
