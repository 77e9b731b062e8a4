// Ends the program cleanly when the system asks it to (SIGTERM, SIGINT, SIGHUP on Linux): the
// request is handed to the event loop, so a handler that is running finishes first.
#pragma once

#include <QObject>

namespace zelvanta::session
{

class TerminationRequests : public QObject
{
    Q_OBJECT
public:
    // Catches the requests for as long as it lives; one at a time per process.
    explicit TerminationRequests(QObject* parent = nullptr);
    ~TerminationRequests() override;

Q_SIGNALS:
    // Emitted in the event loop, once per request.
    void requested();

private:
    int m_fds[2] = {-1, -1};
};

} // namespace zelvanta::session
