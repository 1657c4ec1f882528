/*
 * Runs ecosystem traffic on pairs of devices, with one state machine for each device.
 * onDeviceReady() checks both sessions and fetches the project values, then startPair() builds two
 * machines that share a Bindings and a name, ties their ends together and starts them. The
 * machines are direct children of this object, and that child list is the sole record of what
 * runs. Queries go to the running WiFi machines, whose results come back by signal and are read
 * from their Bindings. The end of either machine, or of either session, stops the other side.
 */
#include "ecosystem.h"

#include "bindings.h"
#include "econames.h"
#include "state.h"
#include "tlxprotocol.h"

#include "base/notice.h"
#include "base/trace.h"

#include <QPointer>
#include <QSharedPointer>

static int traceLevel = 1;

// Clashes of machine names are counted for the life of the program.
static int nameClashes = 0;

Ecosystem::Ecosystem(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ecosystem"));
}

QList<Ecosystem::StateMachine *> Ecosystem::machines() const
{
    // A machine that has ended stays in this list until the event loop deletes it, so callers that
    // need a live one also test current().
    return findChildren<StateMachine *>(QString(), Qt::FindDirectChildrenOnly);
}

QString Ecosystem::machineName(const QString &alias) const
{
    // Different aliases can shrink to one name: "Lab-1" and "Lab 1" both give userLab1. While a
    // machine of that name exists, the next pair gets the clash counter appended.
    const QString name = QStringLiteral("user") + ecoWordOnly(alias);
    for (StateMachine *machine : machines()) {
        if (machine->objectName() == name)
            return name + QString::number(++nameClashes);
    }
    return name;
}

bool Ecosystem::drives(EcoDevice *device) const
{
    for (StateMachine *machine : machines()) {
        // A device stays taken until its machine is deleted, not just stopped, so a new pair
        // cannot start on it during the clean-up.
        if (machine->device() == device)
            return true;
    }
    return false;
}

static bool usable(EcoDevice *device)
{
    return device && device->isReserved() && device->protocol();
}

void Ecosystem::onDeviceReady(EcoDevice *device, EcoDevice *assocDevice)
{
    if (!usable(device) || !usable(assocDevice)) {
        SV_TRACE_WARNING << objectName() << "device pair not ready, not started:" << device << assocDevice;
        return;
    }
    if (drives(device) || drives(assocDevice)) {
        SV_TRACE_WARNING << objectName() << "a device of the pair already runs ecosystem traffic:" << device->alias()
                         << assocDevice->alias();
        return;
    }
    // The setup source may call back later, when the devices or this object may be gone; guarded
    // pointers let the callback notice that.
    const QPointer<EcoDevice> wifi(device);
    const QPointer<EcoDevice> ethernet(assocDevice);
    const QPointer<Ecosystem> self(this);
    auto deliver = [self, wifi, ethernet](const EcoPairSetup &setup) {
        if (!self)
            return;
        // Checked again because a device may have detached since the request, or an earlier
        // callback may have started the same pair. Of two requests for one pair, the second to be
        // delivered ends here.
        if (!usable(wifi) || !usable(ethernet) || self->drives(wifi) || self->drives(ethernet)) {
            SV_TRACE_WARNING << self->objectName() << "device pair gone before it could start";
            return;
        }
        self->startPair(wifi, ethernet, setup);
    };
    // Without a source the pair starts at once, with no detail rows and no SLAs.
    if (m_setupSource)
        m_setupSource(device->profile(), deliver);
    else
        deliver(EcoPairSetup());
}

// One machine of a pair, driving `device`; a detaching device stops it.
Ecosystem::StateMachine *Ecosystem::newMachine(const QSharedPointer<Bindings> &bindings, const EcoPairSetup &setup,
                                    const QString &name, EcoDevice *device)
{
    auto *machine = new StateMachine(bindings, setup, m_flowNumbers, this);
    // The name must be set before the next line, since flowNumberVariable() is derived from it.
    machine->setObjectName(name);
    // Both machines of a pair write this same variable. The second write loses nothing, as
    // startPair() creates both before it starts either.
    bindings->setValue(machine->flowNumberVariable(), QVariantHash());
    machine->setDeviceType(device->deviceType());
    machine->setDeviceAlias(device->alias());
    machine->setDevice(device);
    connect(device, &EcoDevice::detaching, this, &Ecosystem::onDeviceDetaching);
    connect(device, &EcoDevice::detaching, machine, &StateMachine::onDeviceDetaching);
    return machine;
}

// A machine that ends stops its partner, so that no machine waits for ever for a
// partner that failed early; an Ethernet side that ends without its own clean-up
// releases the WiFi clean-up. A session lost without detaching() (a dropped console,
// a deleted device) stops the pair as a detach does.
void Ecosystem::tiePair(const QSharedPointer<Bindings> &bindings, StateMachine *first, EcoDevice *device,
                        StateMachine *second, EcoDevice *assocDevice)
{
    // newMachine() connects each machine to its own device; these two cross connections make
    // either device's detaching stop both.
    connect(device, &EcoDevice::detaching, second, &StateMachine::onDeviceDetaching);
    connect(assocDevice, &EcoDevice::detaching, first, &StateMachine::onDeviceDetaching);

    const QPointer<StateMachine> firstGuard(first);
    const QPointer<StateMachine> secondGuard(second);
    // Shared by the handlers of both devices, so the pair is stopped as lost at most once, and a
    // Detached state that follows a normal detaching() is not reported as a loss.
    const QSharedPointer<bool> detachSeen(new bool(false));
    for (EcoDevice *pairDevice : {device, assocDevice}) {
        // Copied because destroyed() is emitted when the EcoDevice part of the object is already
        // gone and alias() can no longer be called.
        const QString alias = pairDevice->alias();
        connect(pairDevice, &EcoDevice::detaching, this, [detachSeen] { *detachSeen = true; });
        auto lost = [firstGuard, secondGuard, alias, detachSeen] {
            if (*detachSeen)
                return;
            *detachSeen = true;
            Info() << "Ecosystem Traffic: lost the session of device " << alias << "; stopping its pair";
            for (const QPointer<StateMachine> &machine : {firstGuard, secondGuard}) {
                if (machine)
                    machine->onDeviceDetaching();
            }
        };
        connect(pairDevice, &EcoDevice::stateChanged, this, [lost](DeviceStates::State state, bool) {
            if (state == DeviceStates::Detached)
                lost();
        });
        connect(pairDevice, &QObject::destroyed, this, lost);
    }

    auto stops = [](const QPointer<StateMachine> &other) {
        // A machine without a current state has either not started or already ended, and is left
        // alone.
        if (other && other->current())
            other->stop();
    };
    // The two connections can answer each other: the partner's own clean-up signals back, so a
    // state may be told to stop more than once.
    connect(first, &StateMachine::cleanUpBegun, this, [stops, secondGuard] { stops(secondGuard); });
    connect(second, &StateMachine::cleanUpBegun, this, [stops, firstGuard] { stops(firstGuard); });
    // Capturing the shared pointer keeps the Bindings alive until the handlers of both machines
    // are gone, so the flag can still be set after a machine's destructor has run.
    auto endsPair = [bindings, stops](const QPointer<StateMachine> &other, const QString &endedType) {
        // Set before the partner is stopped, so that a WiFi clean-up entered by that stop already
        // finds the flag.
        if (endedType == QLatin1String("Ethernet") && !bindings->value(QStringLiteral("EthernetCleanUpDone")).toBool())
            bindings->setValue(QStringLiteral("EthernetCleanUpDone"), true);
        stops(other);
    };
    // Read now, since deviceType() is out of reach by the time destroyed() is emitted.
    const QString firstType = first->deviceType();
    const QString secondType = second->deviceType();
    connect(first, &QObject::destroyed, this, [endsPair, secondGuard, firstType] { endsPair(secondGuard, firstType); });
    connect(second, &QObject::destroyed, this, [endsPair, firstGuard, secondType] { endsPair(firstGuard, secondType); });
}

// The pair's targets: the total client count, and the count and power per host type.
static void bindTargets(Bindings *bindings, const EcoPairSetup &setup)
{
    int total = 0;
    QVariantHash counts;
    QVariantHash powers;
    for (const EcoDetailRow &row : setup.details) {
        bool ok = false;
        const int count = row.targetClient.trimmed().toInt(&ok);
        // Rows of "10", "0" and "x" for three host types give a total of 10 and a count for the
        // first type only, but a power for all three.
        if (ok) {
            total += count;
            if (count > 0)
                counts.insert(row.hostType, count);
        }
        powers.insert(row.hostType, row.power);
    }
    bindings->setValue(QStringLiteral("targetClient"), total);
    bindings->setValue(QStringLiteral("HostTypeClientCountHash"), counts);
    bindings->setValue(QStringLiteral("HostTypePowerHash"), powers);
}

void Ecosystem::startPair(EcoDevice *device, EcoDevice *assocDevice, const EcoPairSetup &setup)
{
    // Deletion is left to the event loop, because the last reference may be dropped inside a
    // signal handler.
    QSharedPointer<Bindings> bindings(new Bindings, &QObject::deleteLater);
    // Taken once for both machines; a second call after the first machine exists would see a clash
    // and return a different name.
    const QString name = machineName(device->alias());
    StateMachine *first = newMachine(bindings, setup, name, device);
    // Only the first machine's query results are connected, matching isRunning(), which accepts
    // WiFi machines only.
    connect(first, &StateMachine::connectedClientCountQueryDone, this, &Ecosystem::onConnectedClientCountQueryDone);
    connect(first, &StateMachine::trafficLoadQueryDone, this, &Ecosystem::onTrafficLoadQueryDone);
    // The WiFi session is detached when its machine is gone. With the device as receiver, Qt drops
    // the connection if the device is deleted first.
    connect(first, &QObject::destroyed, device, &EcoDevice::detach);
    StateMachine *second = newMachine(bindings, setup, name, assocDevice);
    // Tied before either start, so that a machine failing in its first state already reaches its
    // partner.
    tiePair(bindings, first, device, second, assocDevice);

    first->start(device->protocol());
    second->start(assocDevice->protocol());
    SV_TRACE_DEBUG << objectName() << "***** STARTING ***** ecosystem traffic for: " << device->alias() << " & "
                   << assocDevice->alias();
    bindTargets(bindings.data(), setup);
}

bool Ecosystem::isRunning(StateMachine *machine)
{
    // Both machines see the same flags in the shared Bindings; the type test makes a pair count
    // once. Traffic started on either side is enough.
    return machine->deviceType() == QLatin1String("WiFi")
           && (machine->bindings()->value(QStringLiteral("EthernetTrafficStartedPrinted")).toBool()
               || machine->bindings()->value(QStringLiteral("WiFiTrafficStartedPrinted")).toBool());
}

QStringList Ecosystem::runningDevices() const
{
    QStringList aliases;
    for (StateMachine *machine : machines()) {
        if (machine->current() && isRunning(machine))
            aliases << machine->deviceAlias();
    }
    return aliases;
}

void Ecosystem::shutdown()
{
    SV_TRACE_DEBUG << objectName() << "shutdown";
    for (StateMachine *machine : machines()) {
        // Set before the stop so that the WiFi clean-up does not wait for the Ethernet side, which
        // is stopped in the same loop.
        machine->bindings()->setValue(QStringLiteral("EthernetCleanUpDone"), true);
        machine->onDeviceDetaching();
    }
}

void Ecosystem::onDeviceDetaching()
{
    if (QObject *device = sender())
        disconnect(device, SIGNAL(detaching()), this, SLOT(onDeviceDetaching()));
}

// One round of a query: every running state machine is asked, the round named by a
// serial kept under `binding` + "Query"; `unanswered` reports the round empty-handed
// for each machine that cannot ask, or once when none runs.
void Ecosystem::askRunningMachines(const QString &binding, const QString &query,
                                   const std::function<void(quint32)> &unanswered)
{
    // Counted up first, so rounds begin at 1 and a serial of 0 is left for results without a known
    // round.
    const quint32 serial = ++m_querySerial;
    bool noneAsked = true;
    for (StateMachine *machine : machines()) {
        if (!isRunning(machine))
            continue;
        noneAsked = false;
        // Clears the previous round's result, which could otherwise be taken for an answer to this
        // one.
        machine->bindings()->remove(binding);
        // Stored before handleQuery(), which may use it at once.
        machine->bindings()->setValue(binding + QStringLiteral("Query"), serial);
        if (!machine->handleQuery(query))
            unanswered(serial);
    }
    if (noneAsked)
        unanswered(serial);
}

void Ecosystem::queryConnectedClientCount()
{
    askRunningMachines(QStringLiteral("ConnectedClientCount"), QStringLiteral("get ConnectedClientCount"),
                       [this](quint32 serial) {
                           // Each result goes out twice, without and with its serial; the serial
                           // lets a listener match it to a round.
                           emit connectedClientCountQueryDone(QVariantHash());
                           emit connectedClientCountAnswered(serial, QVariantHash());
                       });
}

void Ecosystem::queryTrafficLoad()
{
    askRunningMachines(QStringLiteral("WiFiTrafficLoad"), QStringLiteral("get TrafficLoad"), [this](quint32 serial) {
        emit trafficLoadQueryDone(QVariant());
        emit trafficLoadAnswered(serial, QVariant());
    });
}

void Ecosystem::onConnectedClientCountQueryDone()
{
    auto *machine = qobject_cast<StateMachine *>(sender());
    QVariantHash counts;
    quint32 serial = 0;
    if (machine) {
        const QVariant value = machine->bindings()->value(QStringLiteral("ConnectedClientCount"));
        if (!value.isNull())
            counts = value.toHash();
        // Read from the "Serial" variable and not from "Query", which the next round overwrites.
        serial = machine->bindings()->value(QStringLiteral("ConnectedClientCountSerial")).toUInt();
    }
    emit connectedClientCountQueryDone(counts);
    emit connectedClientCountAnswered(serial, counts);
}

void Ecosystem::onTrafficLoadQueryDone()
{
    auto *machine = qobject_cast<StateMachine *>(sender());
    // A machine that reports without a usable load yields 0, while a round that nobody could
    // answer yields an invalid QVariant.
    QVariant load(0);
    quint32 serial = 0;
    if (machine) {
        const QVariant value = machine->bindings()->value(QStringLiteral("WiFiTrafficLoad"));
        serial = machine->bindings()->value(QStringLiteral("WiFiTrafficLoadSerial")).toUInt();
        // Only a hash counts as a load; a plain number or a missing value leaves the 0 in place.
        if (value.isValid() && value.canConvert<QVariantHash>()) {
            load = value;
            // The load is consumed once reported, so a further signal without a new value gives 0.
            // The client counts stay until the next query.
            machine->bindings()->remove(QStringLiteral("WiFiTrafficLoad"));
        }
    }
    emit trafficLoadQueryDone(load);
    emit trafficLoadAnswered(serial, load);
}
