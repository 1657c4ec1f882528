#pragma once

#include "state.h"

#include <QTimer>

// The WiFi machine while the background load runs: it announces the load once per
// pair and answers the assessment's client-count and traffic-load queries.
class WiFiStatusState : public State
{
    Q_OBJECT
public:
    explicit WiFiStatusState(State *from);

    void enter() override;
    void stop() override;
    bool handleQuery(const QString &query) override;

    void endClientQuery();

private slots:
    void printTrafficStarted();
    void extractConnectedClientCountFromResponse();
    void onTrafficTimeout();
    void onTimeout();
    void endTrafficQuery();

private:
    QTimer m_clientTimer;
    QTimer m_trafficTimer;
    // The query serial each pending query answers.
    QVariant m_clientSerial;
    QVariant m_trafficSerial;
};
