/*
 * Answers local HTTP clients with fixed responses per path. acceptConnection parents each new
 * socket to the server and routes its readyRead to readRequest. readRequest collects bytes per
 * socket in m_pending until the blank line ending the header, records the path and emits
 * requestReceived, then calls answer to write the route's response. On disconnect a socket leaves
 * m_pending and is deleted later.
 */
#include "localhttpserver.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr int maxRequestBytes = 64 * 1024;
constexpr int stallDelayMs = 300;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        // Any other status gets this generic phrase.
        return "Status";
    }
}

} // namespace

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::acceptConnection);
}

bool LocalHttpServer::listen()
{
    // Port 0 lets the system pick a free port. serverPort, and so url, is only meaningful after
    // listen succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl LocalHttpServer::url(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server.serverPort());
    url.setPath(path);
    return url;
}

void LocalHttpServer::serve(const QString &path, const Route &route)
{
    // Serving the same path again replaces the earlier route.
    m_routes.insert(path, route);
}

void LocalHttpServer::acceptConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::readRequest(QTcpSocket *socket)
{
    // Once a socket has been answered, any further bytes, such as a body or a second request, are
    // read and dropped.
    if (!m_pending.contains(socket) && socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray &request = m_pending[socket];
    request += socket->readAll();
    const int headerEnd = request.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // A header still without its end after 64 KiB aborts the connection.
        if (request.size() > maxRequestBytes) {
            m_pending.remove(socket);
            socket->abort();
        }
        return;
    }
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    m_pending.remove(socket);
    socket->setProperty("answered", true);
    // Only the path of the request target is kept and any query is dropped. A request line without
    // a target yields the empty path.
    const QString path = requestLine.size() >= 2 ? QUrl(QString::fromLatin1(requestLine.at(1))).path() : QString();
    m_requested.append(path);
    emit requestReceived(path);
    answer(socket, path);
}

void LocalHttpServer::answer(QTcpSocket *socket, const QString &path)
{
    // Paths without a route get a 404 with Content-Length.
    Route route = m_routes.value(path, Route{404, {}, true, {}, -1});
    QByteArray body = route.body;
    QByteArray headers = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reasonPhrase(route.status) + "\r\n";
    if (route.status == 302) {
        // The Location is an absolute URL on this server, built from the route's path.
        headers += "Location: " + url(route.location).toEncoded() + "\r\n";
        body.clear();
    } else if (route.status == 404) {
        body = "not found";
    }
    // Without Content-Length, the client can only tell the body has ended when the connection
    // closes.
    if (route.contentLength)
        headers += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    headers += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";

    socket->write(headers);
    if (route.stallAfter >= 0) {
        // Qt's client reports progress at most every 100 ms from the request
        // on, so the part comes late enough to be reported. Afterwards the
        // connection stays open and silent until the client gives up.
        const QByteArray part = body.left(int(route.stallAfter));
        QTimer::singleShot(stallDelayMs, socket, [socket, part]() { socket->write(part); });
        return;
    }
    socket->write(body);
    // disconnectFromHost closes only after the queued bytes are written.
    socket->disconnectFromHost();
}
