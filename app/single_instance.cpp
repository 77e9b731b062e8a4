#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace
{

const QByteArray ShowRequest = "show\n";

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent)
{
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // In the user's runtime folder where there is one, so that other users cannot reach it.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString name = QStringLiteral("zelvanta-%1.sock").arg(QString::fromLatin1(hash));
    m_name = dir.isEmpty() ? name : QDir(dir).filePath(name);
}

bool SingleInstance::askRunningToShow()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(ShowRequest);
    socket.waitForBytesWritten(1000);
    // Wait for the running instance to read it before going away.
    socket.waitForReadyRead(1000);
    return true;
}

bool SingleInstance::listen(std::function<void()> onShow)
{
    m_onShow = std::move(onShow);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_name)) {
        // Left behind by an instance that did not end cleanly: nobody answered on it.
        QLocalServer::removeServer(m_name);
        if (!m_server.listen(m_name))
            return false;
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                // Only the one request is understood; anything else is dropped.
                if (socket->readLine(64) == ShowRequest && m_onShow)
                    m_onShow();
                socket->write("ok\n");
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}
