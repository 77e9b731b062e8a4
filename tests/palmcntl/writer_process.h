// A palmcntl_writer in line mode, driven one command at a time from a test.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class WriterProcess
{
public:
    WriterProcess()
    {
        m_p.start(QStringLiteral(PALMCNTL_WRITER), QStringList());
        m_p.waitForStarted();
    }
    ~WriterProcess()
    {
        if (m_p.state() == QProcess::NotRunning)
            return;
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(5000))
            m_p.kill();
        m_p.waitForFinished(5000);
    }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    void send(const QByteArray& line) { m_p.write(line + '\n'); }
    // The next line it wrote; empty when it wrote none within 30 s or ended.
    QByteArray answer()
    {
        while (!m_p.canReadLine() && m_p.waitForReadyRead(30000)) {
        }
        return m_p.readLine().trimmed();
    }
    QProcess& process() { return m_p; }

private:
    QProcess m_p;
};
