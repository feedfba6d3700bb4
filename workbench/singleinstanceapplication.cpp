#include "singleinstanceapplication.h"

#include "singleinstancechannel.h"

SingleInstanceApplication::SingleInstanceApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

SingleInstanceApplication::~SingleInstanceApplication() = default;

bool SingleInstanceApplication::sendMessage(const QString &message, int timeoutMs)
{
    if (!m_channel) {
        m_channel = new SingleInstanceChannel(SingleInstanceChannel::defaultSocketPath(), this);
        connect(m_channel, &SingleInstanceChannel::messageReceived, this, &SingleInstanceApplication::messageReceived);
    }
    return m_channel->sendMessage(message, timeoutMs);
}
