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
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A message travels as its UTF-8 length (4 bytes, big endian) and bytes; the
// instance answers with one acknowledge byte once it has the whole message.
const char acknowledge = '\x06';
const int headerSize = 4;
const quint32 maxMessageSize = 1024 * 1024;
// A connection gets as long for its message as a start waits for its answer;
// one that has not sent it by then is closed.
const int connectionDeadlineMs = 5000;
// Connections held at once; beyond this the oldest is closed, so that stuck
// connections cannot use up the process's descriptors.
const int maxConnections = 32;
// How often the channel checks that its server still listens: the server
// closes itself when accepting fails (no descriptors left).
const int listenCheckMs = 1000;
// How long a check waits for an instance that may have taken the socket over.
const int takeOverProbeMs = 200;

QByteArray frame(const QString &message)
{
    const QByteArray text = message.toUtf8();
    QByteArray data(headerSize, '\0');
    qToBigEndian(quint32(text.size()), data.data());
    return data + text;
}

// Device and inode of a file, or zeros when there is none.
std::pair<quint64, quint64> fileIdentity(const QString &path)
{
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {0, 0};
    return {quint64(status.st_dev), quint64(status.st_ino)};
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

QString SingleInstanceChannel::defaultSocketPath(const QString &channelName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    QString name = QCoreApplication::organizationName() + QLatin1Char('-') + QCoreApplication::applicationName();
    if (!channelName.isEmpty())
        name += QLatin1Char('-') + channelName;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return folder + QLatin1Char('/') + name + QStringLiteral(".socket");
}

bool SingleInstanceChannel::sendMessage(const QString &message, int timeoutMs)
{
    if (isListening() || m_socketPath.isEmpty())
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
        // Something may be there but did not answer in time: never take it over.
        qCWarning(lcSystem) << "Single instance: no answer from" << m_socketPath << socket.errorString();
        return Peer::Unknown;
    }
}

bool SingleInstanceChannel::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::acceptConnections);
        m_listenCheck = new QTimer(this);
        connect(m_listenCheck, &QTimer::timeout, this, &SingleInstanceChannel::listenAgainIfStopped);
    }
    // A socket file without a listener is left by a crashed instance.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(lcSystem) << "Single instance: cannot listen on" << m_socketPath << m_server->errorString();
        return false;
    }
    QFile::setPermissions(m_socketPath, QFile::ReadOwner | QFile::WriteOwner);
    m_socketFile = fileIdentity(m_socketPath);
    m_listenCheck->start(listenCheckMs);
    qCDebug(lcSystem) << "Single instance: listening on" << m_socketPath;
    return true;
}

void SingleInstanceChannel::listenAgainIfStopped()
{
    if (isListening())
        return;
    // Starts meanwhile found no socket; one of them may be the instance now.
    QLockFile startLock(m_socketPath + QStringLiteral(".lock"));
    if (!startLock.tryLock(0))
        return;
    QLocalSocket socket;
    switch (connectToInstance(socket, takeOverProbeMs)) {
    case Peer::Live:
        qCWarning(lcSystem) << "Single instance: another instance listens on" << m_socketPath << "now";
        m_listenCheck->stop();
        break;
    case Peer::Unknown:
        // Perhaps no descriptor for the probe either: the next check tries again.
        break;
    case Peer::None:
        qCWarning(lcSystem) << "Single instance: the channel stopped listening:" << m_server->errorString();
        m_server->close();
        listen();
        break;
    }
}

bool SingleInstanceChannel::isListening() const
{
    // A server that closes itself after a failed accept still calls itself
    // listening, but its socket file is gone.
    return m_server && m_server->isListening() && fileIdentity(m_socketPath) == m_socketFile;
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
        m_connections.append(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.removeOne(socket); });
        if (m_connections.size() > maxConnections) {
            qCDebug(lcSystem) << "Single instance: too many connections at once, closing the oldest";
            drop(m_connections.first());
        }
        QTimer::singleShot(connectionDeadlineMs, socket, [this, socket] {
            if (socket->state() != QLocalSocket::ConnectedState)
                return;
            qCDebug(lcSystem) << "Single instance: a connection sent no whole message in time";
            drop(socket);
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void SingleInstanceChannel::drop(QLocalSocket *socket)
{
    m_connections.removeOne(socket);
    socket->abort();
    socket->deleteLater();
}

void SingleInstanceChannel::readFrom(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < headerSize)
        return;
    const quint32 size = qFromBigEndian<quint32>(socket->peek(headerSize).constData());
    if (size > maxMessageSize) {
        qCWarning(lcSystem) << "Single instance: refused a message of" << size << "bytes";
        drop(socket);
        return;
    }
    if (socket->bytesAvailable() < headerSize + qint64(size))
        return;
    m_connections.removeOne(socket);
    socket->skip(headerSize);
    const QString message = QString::fromUtf8(socket->read(size));
    socket->write(QByteArray(1, acknowledge));
    socket->flush();
    socket->disconnectFromServer();
    emit messageReceived(message);
}
