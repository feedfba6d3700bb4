#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The message channel between the running instance of a program and later
// starts of it, over a local socket that only its user can reach.
class SingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstanceChannel(const QString &socketPath, QObject *parent = nullptr);
    ~SingleInstanceChannel() override;

    // The socket of this user's instance of the program named by the
    // application's organisation and application names, in the runtime folder.
    // Empty when there is no runtime folder.
    static QString defaultSocketPath();

    // Hands the message to the running instance; true only when that instance
    // took it within timeoutMs. With no running instance (no socket, or the
    // socket of a crashed one) this channel becomes the instance and listens.
    bool sendMessage(const QString &message, int timeoutMs);
    bool isListening() const;
    QString socketPath() const;

signals:
    void messageReceived(const QString &message);

private:
    enum class Peer { None, Live };

    Peer connectToInstance(QLocalSocket &socket, int timeoutMs) const;
    bool listen();
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};
