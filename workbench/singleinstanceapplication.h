#pragma once

#include <QApplication>

class SingleInstanceChannel;

// A QApplication that is the only instance of its program for the user. Later
// starts hand their message to it through a SingleInstanceChannel, opened on
// the first sendMessage (after organisation and application names are set).
// A channel name sets the program apart from others that share its
// organisation and application names.
class SingleInstanceApplication : public QApplication
{
    Q_OBJECT

public:
    SingleInstanceApplication(int &argc, char **argv, const QString &channelName = QString());
    ~SingleInstanceApplication() override;

    // True only when a running instance took the message within timeoutMs;
    // otherwise this process becomes the instance when it can.
    bool sendMessage(const QString &message, int timeoutMs);

signals:
    void messageReceived(const QString &message);

private:
    QString m_channelName;
    SingleInstanceChannel *m_channel = nullptr;
};
