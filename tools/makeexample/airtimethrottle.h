#pragma once

#include <QObject>
#include <QTimer>

// A congested or weak WiFi link, played on a real agent: in every period the agent's
// process is stopped (SIGSTOP) for the stalled share of it and then continued, so its
// test traffic really arrives late and in bursts and its answers come later.
class AirtimeThrottle : public QObject
{
    Q_OBJECT

public:
    explicit AirtimeThrottle(QObject *parent = nullptr);
    // Continues the agent if it is stopped.
    ~AirtimeThrottle() override;

    // 0 lets the agent run freely; at most 0.9.
    void setStalledShare(qint64 pid, double share);

private:
    void onPeriod();
    void onResume();

    static constexpr int periodMs = 200;

    QTimer m_period;
    QTimer m_resume;
    qint64 m_pid = 0;
    double m_share = 0;
    bool m_stopped = false;
};
