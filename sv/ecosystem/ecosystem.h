#pragma once

#include "ecodevice.h"
#include "ecoflownumbers.h"
#include "ecopairsetup.h"
#include "ecostatemachine.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>
#include <functional>

// Turns a ready pair of ecosystem devices into background load: two state machines
// per pair, one per device, sharing their variables. It lists the WiFi devices
// whose load runs, relays the assessment's queries to them, and stops everything
// when the application quits.
class Ecosystem : public QObject
{
    Q_OBJECT
public:
    using StateMachine = EcosystemStateMachine;
    // Hands the project values of an ecosystem type to `deliver`, at once or later
    // from the event loop; the pair starts when they arrive.
    using SetupSource = std::function<void(const QString &profile, std::function<void(const EcoPairSetup &)> deliver)>;

    explicit Ecosystem(QObject *parent = nullptr);

    void setSetupSource(SetupSource source) { m_setupSource = std::move(source); }
    void setFlowNumbers(const EcoFlowNumbers &flowNumbers) { m_flowNumbers = flowNumbers; }

    // The aliases of the WiFi devices whose background traffic runs.
    QStringList runningDevices() const;
    // Stops every machine; each cleans up and logs out.
    void shutdown();
    // Whether any machine is still alive.
    bool hasMachines() const { return !machines().isEmpty(); }
    // "user" and the alias cut to letters, digits and "_"; a number is appended
    // when a machine of that name exists already.
    QString machineName(const QString &alias) const;
    // The serial the next query will carry in its answers.
    quint32 upcomingQuerySerial() const { return m_querySerial + 1; }

signals:
    void connectedClientCountQueryDone(QVariantHash counts);
    void trafficLoadQueryDone(QVariant load);
    // The same answers with the serial of the query they answer, so that a late
    // answer is never taken for the answer to a newer query.
    void connectedClientCountAnswered(quint32 serial, QVariantHash counts);
    void trafficLoadAnswered(quint32 serial, QVariant load);

public slots:
    void onDeviceReady(EcoDevice *device, EcoDevice *assocDevice);
    void queryConnectedClientCount();
    void queryTrafficLoad();

private slots:
    void onDeviceDetaching();
    void onConnectedClientCountQueryDone();
    void onTrafficLoadQueryDone();

private:
    QList<StateMachine *> machines() const;
    bool drives(EcoDevice *device) const;
    void startPair(EcoDevice *device, EcoDevice *assocDevice, const EcoPairSetup &setup);
    StateMachine *newMachine(const QSharedPointer<Bindings> &bindings, const EcoPairSetup &setup,
                             const QString &name, EcoDevice *device);
    void tiePair(const QSharedPointer<Bindings> &bindings, StateMachine *first, EcoDevice *device,
                 StateMachine *second, EcoDevice *assocDevice);
    void askRunningMachines(const QString &binding, const QString &query,
                            const std::function<void(quint32)> &unanswered);
    static bool isRunning(StateMachine *machine);

    SetupSource m_setupSource;
    EcoFlowNumbers m_flowNumbers;
    quint32 m_querySerial = 0;
};
