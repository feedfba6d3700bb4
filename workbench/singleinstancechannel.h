#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

class QLocalServer;
class QLocalSocket;
class QTimer;

// The message channel between the running instance of a program and later
// starts of it, over a local socket that only its user can reach.
class SingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstanceChannel(const QString &socketPath, QObject *parent = nullptr);
    ~SingleInstanceChannel() override;

    // The socket of this user's instance of the program named by the
    // application's organisation and application names and, when given, the
    // channel name, in the runtime folder. Empty when there is no runtime
    // folder.
    static QString defaultSocketPath(const QString &channelName = QString());

    // Hands the message to the running instance; true only when that instance
    // took it within timeoutMs. With no running instance (no socket, or the
    // socket of a crashed one) this channel becomes the instance and listens.
    // Each connection has a few seconds for its message and only a few are
    // held at once; a server that stops (no descriptors left) listens again.
    bool sendMessage(const QString &message, int timeoutMs);
    // True while this channel's server listens on the socket at socketPath.
    bool isListening() const;
    QString socketPath() const;

signals:
    void messageReceived(const QString &message);

private:
    // Unknown: the socket gave no clear answer in time.
    enum class Peer { None, Live, Unknown };

    Peer connectToInstance(QLocalSocket &socket, int timeoutMs) const;
    bool listen();
    void listenAgainIfStopped();
    void acceptConnections();
    void drop(QLocalSocket *socket);
    void readFrom(QLocalSocket *socket);

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    // Device and inode of the socket file the server made.
    std::pair<quint64, quint64> m_socketFile;
    // Listens again when the server has stopped.
    QTimer *m_listenCheck = nullptr;
    // Accepted connections whose message has not come yet, oldest first.
    QList<QLocalSocket *> m_connections;
};
