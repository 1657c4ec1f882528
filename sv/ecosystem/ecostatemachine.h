#pragma once

#include "bindings.h"
#include "ecoflownumbers.h"
#include "ecopairsetup.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class State;
class TlxProtocol;

// One device's machine of an ecosystem device pair (Ecosystem::StateMachine): it
// walks its chain of states, one current at a time, and ends when a state hands
// over to none. Both machines of a pair share their Bindings and their name.
class EcosystemStateMachine : public QObject
{
    Q_OBJECT
public:
    EcosystemStateMachine(const QSharedPointer<Bindings> &bindings, const EcoPairSetup &setup,
                          const EcoFlowNumbers &flowNumbers, QObject *parent);
    ~EcosystemStateMachine() override;

    Bindings *bindings() const { return m_bindings.data(); }
    const EcoPairSetup &setup() const { return m_setup; }
    QString deviceAlias() const { return m_deviceAlias; }
    void setDeviceAlias(const QString &alias) { m_deviceAlias = alias; }
    QString deviceType() const { return m_deviceType; }
    void setDeviceType(const QString &type) { m_deviceType = type; }
    State *current() const { return m_current; }
    // The device session this machine drives (not owned).
    QObject *device() const { return m_device; }
    void setDevice(QObject *device) { m_device = device; }
    // The name of the pair's flow-number variable.
    QString flowNumberVariable() const { return objectName() + QStringLiteral("FlowNumberHash"); }

    // Opens the machine's own console next to the device's `protocol` and starts.
    void start(TlxProtocol *protocol);
    void stop();
    bool handleQuery(const QString &query);
    // Marks n consecutive flow numbers in use and returns the first; 0 when none.
    int allocateFlowNumbers(int n);
    // The console the states talk on from identification on; a drop stops the
    // machine through its current state.
    void adoptConsole(TlxProtocol *console);
    // A new console connection to the same device, logged in with the machine's
    // name; null when the machine never had one.
    TlxProtocol *reopenConsole();
    // Called by a clean-up state as it begins: the partner machine is told to stop,
    // so that it never waits for a machine that is on its way out.
    void beginCleanUp() { emit cleanUpBegun(); }

signals:
    void deallocateEcosystemFlowNumbers(QVariant var);
    void connectedClientCountQueryDone();
    void trafficLoadQueryDone();
    void cleanUpBegun();

public slots:
    void onDeviceDetaching();

private slots:
    void onNextState(State *state);
    void onConsoleLost();

private:
    QSharedPointer<Bindings> m_bindings;
    EcoPairSetup m_setup;
    EcoFlowNumbers m_flowNumbers;
    QString m_deviceAlias;
    QString m_deviceType;
    State *m_current = nullptr;
    QPointer<TlxProtocol> m_console;
    QHostAddress m_consoleAddress;
    quint16 m_consolePort = 0;
    QPointer<QObject> m_device;
};
