#pragma once

#include "state.h"

#include <QStringList>

// Once the Ethernet machine's flows are ready, asks the WiFi device for a QoS
// handshake of every emulated client group, then lets the Ethernet machine start.
class WiFiQoSHandshakeState : public State
{
    Q_OBJECT
public:
    explicit WiFiQoSHandshakeState(State *from);

    void enter() override;
    void stop() override;

private slots:
    void initializeParams();
    void doQoSHandshake();
    void checkQoSHandshake();

private:
    void finish(const QString &notice);

    QString m_currentGroup;
    QStringList m_pendingGroups;
};
