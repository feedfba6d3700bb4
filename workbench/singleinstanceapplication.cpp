/*
 * Opens the SingleInstanceChannel on the first sendMessage and passes each message it receives on
 * as the application's own signal.
 */
#include "singleinstanceapplication.h"

#include "singleinstancechannel.h"

SingleInstanceApplication::SingleInstanceApplication(int &argc, char **argv, const QString &channelName)
    : QApplication(argc, argv)
    , m_channelName(channelName)
{
}

SingleInstanceApplication::~SingleInstanceApplication() = default;

bool SingleInstanceApplication::sendMessage(const QString &message, int timeoutMs)
{
    if (!m_channel) {
        // The channel is created once, as a child of the application, and later calls reuse it.
        m_channel = new SingleInstanceChannel(SingleInstanceChannel::defaultSocketPath(m_channelName), this);
        connect(m_channel, &SingleInstanceChannel::messageReceived, this, &SingleInstanceApplication::messageReceived);
    }
    return m_channel->sendMessage(message, timeoutMs);
}
