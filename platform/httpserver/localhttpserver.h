#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 at a free port. It answers GET
// requests with fixed bytes per path and closes the connection after each
// answer; unknown paths get 404. Switches per path: status, Content-Length
// sent or not, a redirect, and a stall after part of the body.
class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Route
    {
        int status = 200;          // 200, 302 or 404
        QByteArray body;           // sent with status 200
        bool contentLength = true; // without it the body ends when the connection closes
        QString location;          // path that a 302 points to
        qint64 stallAfter = -1;    // body bytes sent (300 ms after the headers) before the server goes silent; -1: no stall
    };

    explicit LocalHttpServer(QObject *parent = nullptr);

    // Listens on 127.0.0.1 at a port the system chooses.
    bool listen();
    QUrl url(const QString &path) const;

    void serve(const QString &path, const Route &route);
    // Paths of the requests received so far, in order.
    QStringList requestedPaths() const { return m_requested; }

signals:
    void requestReceived(const QString &path);

private:
    void acceptConnection();
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path);

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QHash<QTcpSocket *, QByteArray> m_pending; // request bytes until the header is complete
    QStringList m_requested;
};
