#pragma once

#include "agentproto/ambflowsetuprequest.h"
#include "agentproto/ambstat.h"
#include "agentproto/command.h"
#include "document/measurement.h"
#include "engine/clientreference.h"

#include <QPointer>
#include <QString>

class Client;
class Flow;
class FlowManager;
class QTimer;

// Measures one application's traffic between a survey client and a stationary client
// over one Flow on each agent. The plan executes it twice per cycle: the set-up pass
// sets both flows up; the measuring pass lets the sources send for `duration`, stops
// them, waits `settleTime`, reads both flows' statistics, emits the kind's
// measurements and tears the flows down. The two families (TCP and UDP) and their
// kinds fill in the flow modes, the port offsets and the metrics.
class Traffic : public Command
{
    Q_OBJECT
    Q_PROPERTY(AmbStat surveyStats READ surveyStats)
    Q_PROPERTY(AmbStat stationaryStats READ stationaryStats)
    Q_PROPERTY(ClientReference *surveyClient READ surveyClient WRITE setSurveyClient)
    Q_PROPERTY(ClientReference *stationaryClient READ stationaryClient WRITE setStationaryClient)
    Q_PROPERTY(int cycle READ index WRITE setIndex)

public:
    enum Direction { Upstream = 0, Downstream = 1, LoopbackUpstream = 2, LoopbackDownstream = 3 };
    Q_ENUM(Direction)

    explicit Traffic(QObject *parent = nullptr);

    // By key; any other text gives Downstream.
    static Direction directionFromText(const QString &text);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    ClientReference *surveyClient() const { return m_surveyClient; }
    ClientReference *stationaryClient() const { return m_stationaryClient; }
    Direction direction() const { return m_direction; }
    // The last statistics record of each flow, on which the kinds compute.
    virtual AmbStat surveyStats() const;
    virtual AmbStat stationaryStats() const;

    quint8 dscp() const { return m_dscp; }
    void setDscp(quint8 dscp) { m_dscp = dscp; }
    AmbFlowSetupRequest::SchedulerMode schedulerMode() const { return m_schedulerMode; }
    void setSchedulerMode(AmbFlowSetupRequest::SchedulerMode mode) { m_schedulerMode = mode; }
    quint32 payload() const { return m_payload; }
    void setPayload(quint32 payload) { m_payload = payload; }
    quint32 payloadSize() const { return m_payloadSize; }
    void setPayloadSize(quint32 size) { m_payloadSize = size; }
    quint32 rate() const { return m_rate; }
    void setRate(quint32 rate) { m_rate = rate; }
    quint32 numFrames() const { return m_numFrames; }
    void setNumFrames(quint32 frames) { m_numFrames = frames; }
    quint16 surveyPort() const { return m_surveyPort; }
    void setSurveyPort(quint16 port) { m_surveyPort = port; }
    quint16 stationaryPort() const { return m_stationaryPort; }
    void setStationaryPort(quint16 port) { m_stationaryPort = port; }
    quint16 portOffset() const { return m_portOffset; }
    int duration() const { return m_duration; }
    void setDuration(int seconds);
    int settleTime() const { return m_settleTime; }
    void setSettleTime(int seconds);
    int retryCount() const { return m_retryCount; }

    Flow *surveyFlow() const { return m_surveyFlow; }
    Flow *stationaryFlow() const { return m_stationaryFlow; }
    // The waits of every flow request (tests shorten them).
    void setRequestTimeouts(int timeout, int interval);

signals:
    void addMeasurement(const Measurement &measurement);

public slots:
    virtual void setSurveyClient(ClientReference *reference);
    virtual void setStationaryClient(ClientReference *reference);
    virtual void setDirection(Direction direction);
    void calculateMeasurement();

protected slots:
    virtual void onSurveyStarted();
    virtual void onSurveyStopped();
    virtual void onSurveyDisconnected();
    virtual void onSurveyDestroyed();
    virtual void onSurveyStatsReceived();
    virtual void onStationaryStarted();
    virtual void onStationaryStopped();
    virtual void onStationaryDisconnected();
    virtual void onStationaryDestroyed();
    virtual void onStationaryStatsReceived();
    virtual void onSurveySocketError();
    virtual void onStationarySocketError();
    virtual void onSurveyError(int lastState);
    virtual void onStationaryError(int lastState);
    virtual void onSurveyTimeout(int lastState);
    virtual void onStationaryTimeout(int lastState);
    // Emits the cycle's measurements once per execution; all missing with `missing`.
    virtual void calculateMeasurement(bool missing) = 0;
    virtual void onMissingMeasurement(const QString &reason);
    void onTimeout();
    void onSettleTimeout();
    void onClientLost();

protected:
    void onExecute() override;
    void onAbort() override;

    // The family's part of the set-up: its port offsets, its bind level, the mode of
    // each flow (false for a direction it refuses) and its give-up notice.
    virtual quint16 nextPortOffset(FlowManager &manager) = 0;
    virtual AmbFlowSetupRequest::BindLevel bindLevel() const = 0;
    virtual bool trafficModes(AmbFlowSetupRequest::TrafficMode &survey,
                              AmbFlowSetupRequest::TrafficMode &stationary) const = 0;
    virtual QString giveUpNotice() const = 0;

    virtual bool setupFlows();
    virtual void startTraffic();
    virtual void stopTraffic();
    virtual void readStatistics();

    // "upstream " and the like; empty for loopback directions.
    QString directionText() const;
    QString surveyName() const;
    QString stationaryName() const;
    // The first call of an execution sets measurementDone and gives true.
    bool takeMeasurementTurn();
    // A measurement of this cycle and these clients.
    Measurement measurement(const QString &metric, const Quantity &quantity) const;
    void emitMeasurement(const QString &metric, const Quantity &quantity);

private:
    static Client *liveClient(const ClientReference *reference);
    static QString referenceName(const ClientReference *reference, const char *fallback);
    void watch(ClientReference *&slot, ClientReference *reference);
    void fillFlow(Flow *flow, Client *own, Client *peer, quint16 ownPort, quint16 peerPort,
                  AmbFlowSetupRequest::TrafficMode mode, AmbFlowSetupRequest::EndPoint endPoint, bool receiving);
    void beginSetup();
    // Ends a pass whose flows failed: missing values, the state given.
    void failPass(const QString &reason, void (Traffic::*end)());
    void retry();
    void stopTimers();

    QString m_name;
    QPointer<ClientReference> m_surveyClient;
    QPointer<ClientReference> m_stationaryClient;
    Direction m_direction = Downstream;
    quint8 m_dscp = 0;
    AmbFlowSetupRequest::SchedulerMode m_schedulerMode = AmbFlowSetupRequest::VariableBitRate;
    quint32 m_payload = 0;
    quint32 m_payloadSize = 0;
    quint32 m_rate = 0;
    quint32 m_numFrames = 0;
    quint16 m_surveyPort = 0;
    quint16 m_stationaryPort = 0;
    quint16 m_portOffset = 0;
    Flow *m_surveyFlow;
    Flow *m_stationaryFlow;
    QTimer *m_durationTimer;
    QTimer *m_settleTimer;
    int m_duration = 5;
    int m_settleTime = 2;
    bool m_flowsReady = false;
    bool m_measured = false;
    bool m_surveyFailed = false;
    bool m_stationaryFailed = false;
    bool m_measurementDone = false;
    int m_retryCount = 0;
    // Why the last set-up could not be made, when it was not the agents' fault.
    QString m_setupFailure;
    // The allocator that numbered the survey flow.
    QPointer<FlowManager> m_flowManager;
};
