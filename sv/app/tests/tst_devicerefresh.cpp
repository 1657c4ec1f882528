/*
 * Checks which bridges a periodic refresh asks for new status. Each data row builds the same set
 * of bridges in fixed states, runs refreshReservedDevices() with a list of excluded aliases, and
 * compares both the returned records and the z_refresh signals actually sent. The bridges are kept
 * in creation order, which is also the order expected of the result, and are deleted after every
 * row.
 */
#include "devicebridge.h"
#include "devicerefresh.h"

#include <QSignalSpy>
#include <QtTest>

// The periodic refresh over the project's bridges, whose live devices are played by
// the test through the bridges' own mirroring slots.
class TestDeviceRefresh : public QObject
{
    Q_OBJECT

    QList<DeviceBridge *> m_bridges;

    // A bridge whose live device has reached `state` and reported `capabilities`.
    DeviceBridge *bridge(const QString &alias, DeviceRecord::Role role, Device::State state,
                         const QStringList &capabilities = {}, DeviceRecord *partner = nullptr)
    {
        // Alias, role and partner are set while the bridge is still detached, because a bridge
        // refuses a role change once it is attached. State and capabilities then arrive through
        // the slots a live device would use.
        auto *bridge = new DeviceBridge(this);
        bridge->setAlias(alias);
        bridge->setRole(role);
        bridge->setAssociatedDevice(partner);
        QMetaObject::invokeMethod(bridge, "z_stateChanged", Q_ARG(DeviceStates::State, state), Q_ARG(bool, false));
        AmbStatus status;
        status.setCapabilities(capabilities);
        QMetaObject::invokeMethod(bridge, "z_updated", Q_ARG(AmbStatus, status));
        m_bridges << bridge;
        return bridge;
    }

    static QStringList aliases(const DeviceRecordList &records)
    {
        QStringList names;
        for (DeviceRecord *record : records)
            names << record->alias();
        return names;
    }

private slots:
    void cleanup()
    {
        // Runs after each data row. The bridges are children of the test object and would
        // otherwise pile up, and the list must not keep pointers to deleted ones.
        qDeleteAll(m_bridges);
        m_bridges.clear();
    }

    void reservedBridgesAreRefreshed_data()
    {
        QTest::addColumn<QStringList>("excluded");
        QTest::addColumn<QStringList>("refreshed");
        // The order matters, as the result is compared as a list: these are the aliases in the
        // order the test creates them.
        const QStringList all{"host", "eco", "lone eco", "survey", "plain"};
        QTest::newRow("nothing running") << QStringList() << all;
        // Exclusion goes by alias. This box has no partner, so leaving it out changes nothing for
        // the others.
        QTest::newRow("running WiFi box") << QStringList{"lone eco"} << QStringList{"host", "eco", "survey", "plain"};
        QTest::newRow("unknown name") << QStringList{"gone"} << all;
    }

    // An ecosystem box leaves its partner host alone, an ecosystem-capable host its
    // survey partner; merely attached or detached bridges are never refreshed.
    void reservedBridgesAreRefreshed()
    {
        QFETCH(QStringList, excluded);
        QFETCH(QStringList, refreshed);
        // Reserved, yet not expected in the result, because its host reports the ecosystem
        // capability. The paired host below drops out in the same way through eco.
        DeviceBridge *hostPartner = bridge("partner of host", DeviceRecord::Survey, Device::Reserved);
        bridge("host", DeviceRecord::Stationary, Device::Reserved, {"reserved", "ecosystem"}, hostPartner);
        DeviceBridge *pairedHost = bridge("paired host", DeviceRecord::Stationary, Device::Reserved, {"reserved"});
        bridge("eco", DeviceRecord::Ecosystem, Device::Reserved, {}, pairedHost);
        bridge("lone eco", DeviceRecord::Ecosystem, Device::Reserved);
        bridge("survey", DeviceRecord::Survey, Device::Reserved, {"reserved"});
        bridge("attached only", DeviceRecord::Survey, Device::Attached);
        bridge("detached", DeviceRecord::Survey, Device::Detached);
        // Still refreshed: its partner has the ecosystem capability but is merely attached, and
        // just a reserved partner holds a bridge back.
        DeviceBridge *idlePartner = bridge("plain", DeviceRecord::Stationary, Device::Reserved, {"reserved"});
        bridge("attached host", DeviceRecord::Stationary, Device::Attached, {"ecosystem"}, idlePartner);

        QList<QSignalSpy *> spies;
        // One spy per bridge at the same index, in place before the refresh so that no signal is
        // missed.
        for (DeviceBridge *b : qAsConst(m_bridges))
            spies << new QSignalSpy(b, &DeviceBridge::z_refresh);
        const DeviceRecordList records(m_bridges.begin(), m_bridges.end());
        const QStringList asked = aliases(refreshReservedDevices(records, excluded));
        QCOMPARE(asked, refreshed);
        // The returned list alone could be right without anything being sent, so each listed
        // bridge must have signalled exactly once and the others not at all.
        for (int i = 0; i < m_bridges.size(); ++i)
            QCOMPARE(spies[i]->count(), refreshed.contains(m_bridges[i]->alias()) ? 1 : 0);
        qDeleteAll(spies);
    }
};

QTEST_GUILESS_MAIN(TestDeviceRefresh)
#include "tst_devicerefresh.moc"
