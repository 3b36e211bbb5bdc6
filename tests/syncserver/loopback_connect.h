// The connection controller with the device selection answered by the loopback sync server
// on 127.0.0.1 (tests and benchmarks that drive the real dialogs).  Header only: the server
// library itself stays free of Qt.
#pragma once
#include <QHostAddress>

#include "connect.h"

namespace qbtest {

class LoopbackConnect : public CConnect {
public:
    explicit LoopbackConnect(QWidget* parent, unsigned short serverPort = 0) : CConnect(parent), port(serverPort) {}
    unsigned short port;

protected:
    bool SelectDevice(QString* replyDomain) override
    {
        m_oAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        m_nPort = port;
        m_nPairing = 0;
        m_oRecordName.clear();
        *replyDomain = QStringLiteral("local.");
        return true;
    }
};

}  // namespace qbtest
