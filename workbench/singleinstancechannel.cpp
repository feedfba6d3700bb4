#include "singleinstancechannel.h"

#include "logcategories.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A message travels as its UTF-8 length (4 bytes, big endian) and bytes; the
// instance answers with one acknowledge byte once it has the whole message.
const char acknowledge = '\x06';
const int headerSize = 4;
const quint32 maxMessageSize = 1024 * 1024;

QByteArray frame(const QString &message)
{
    const QByteArray text = message.toUtf8();
    QByteArray data(headerSize, '\0');
    qToBigEndian(quint32(text.size()), data.data());
    return data + text;
}

bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
           && credentials.uid == ::geteuid();
}

} // namespace

SingleInstanceChannel::SingleInstanceChannel(const QString &socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPath)
{
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::defaultSocketPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    QString name = QCoreApplication::organizationName() + QLatin1Char('-') + QCoreApplication::applicationName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return folder + QLatin1Char('/') + name + QStringLiteral(".socket");
}

bool SingleInstanceChannel::sendMessage(const QString &message, int timeoutMs)
{
    if (m_server || m_socketPath.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);

    // Starting processes take turns, so that only one takes over a free socket.
    QLockFile startLock(m_socketPath + QStringLiteral(".lock"));
    if (!startLock.tryLock(timeoutMs)) {
        qCWarning(lcSystem) << "Single instance: could not take the start lock" << m_socketPath;
        return false;
    }
    QLocalSocket socket;
    if (connectToInstance(socket, int(deadline.remainingTime())) == Peer::None) {
        listen();
        return false;
    }
    startLock.unlock();

    socket.write(frame(message));
    socket.flush();
    while (socket.bytesAvailable() < 1 && socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    if (socket.read(1) != QByteArray(1, acknowledge)) {
        qCWarning(lcSystem) << "Single instance: the running instance did not take the message";
        return false;
    }
    return true;
}

SingleInstanceChannel::Peer SingleInstanceChannel::connectToInstance(QLocalSocket &socket, int timeoutMs) const
{
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(timeoutMs))
        return Peer::Live;
    switch (socket.error()) {
    case QLocalSocket::ServerNotFoundError:
    case QLocalSocket::ConnectionRefusedError:
        return Peer::None;
    default:
        // Something is there but did not answer in time: never take it over.
        qCWarning(lcSystem) << "Single instance: no answer from" << m_socketPath << socket.errorString();
        return Peer::Live;
    }
}

bool SingleInstanceChannel::listen()
{
    // A socket file without a listener is left by a crashed instance.
    QLocalServer::removeServer(m_socketPath);
    auto *server = new QLocalServer(this);
    if (!server->listen(m_socketPath)) {
        qCWarning(lcSystem) << "Single instance: cannot listen on" << m_socketPath << server->errorString();
        delete server;
        return false;
    }
    QFile::setPermissions(m_socketPath, QFile::ReadOwner | QFile::WriteOwner);
    connect(server, &QLocalServer::newConnection, this, &SingleInstanceChannel::acceptConnections);
    m_server = server;
    qCDebug(lcSystem) << "Single instance: listening on" << m_socketPath;
    return true;
}

bool SingleInstanceChannel::isListening() const
{
    return m_server != nullptr;
}

QString SingleInstanceChannel::socketPath() const
{
    return m_socketPath;
}

void SingleInstanceChannel::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            qCWarning(lcSystem) << "Single instance: refused a connection of another user";
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void SingleInstanceChannel::readFrom(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < headerSize)
        return;
    const quint32 size = qFromBigEndian<quint32>(socket->peek(headerSize).constData());
    if (size > maxMessageSize) {
        qCWarning(lcSystem) << "Single instance: refused a message of" << size << "bytes";
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < headerSize + qint64(size))
        return;
    socket->skip(headerSize);
    const QString message = QString::fromUtf8(socket->read(size));
    socket->write(QByteArray(1, acknowledge));
    socket->flush();
    socket->disconnectFromServer();
    emit messageReceived(message);
}
