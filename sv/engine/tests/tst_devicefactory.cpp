/*
 * Checks who owns the Device that a DeviceFactory creates, from the first attach until the factory
 * deletes itself. On success the device passes to the bridge and lives on; if the attach fails or
 * the bridge disappears, it is destroyed with the factory. QPointers show which objects are left,
 * and a RecordingBridge notes the states and errors it is told of.
 */
#include "client.h"
#include "devicefactory.h"
#include "recordingbridge.h"
#include "testsupport/agentprocess.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The factory hands an attached device to its bridge and goes; a device that
// never attached goes with it.
class TestDeviceFactory : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    AgentProcess *m_agent = nullptr;
    QObject m_manager;

    DeviceFactory *newFactory(quint16 port, RecordingBridge *bridge, int statusTimeout = 3000)
    {
        auto *factory = new DeviceFactory(&m_manager);
        // The device exists as soon as the factory does, so its timeouts can be set before
        // anything is sent.
        factory->device()->setRequestTimeouts(statusTimeout, 3000, 200);
        factory->setAlias(QStringLiteral("walker"));
        factory->setAddress(QStringLiteral("127.0.0.1"));
        factory->setService(QString::number(port));
        factory->setProfile(QStringLiteral("Laptop"));
        factory->setRole(Device::Stationary);
        factory->setBridge(bridge);
        return factory;
    }

private slots:
    void initTestCase()
    {
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        m_agent = new AgentProcess(m_dir.path(), QStringLiteral("factory agent"));
        QVERIFY(m_agent->start(AgentProcess::unusedUdpPort()));
    }

    void cleanupTestCase() { delete m_agent; }

    void bindsTheAttachedDevice()
    {
        RecordingBridge bridge;
        QPointer<DeviceFactory> factory = newFactory(m_agent->port(), &bridge);
        QPointer<Device> device = factory->device();
        // The device is a child of the manager and not of the factory, so it can outlive the
        // factory.
        QCOMPARE(device->parent(), &m_manager);
        QCOMPARE(device->role(), Device::Stationary);
        factory->reserve();
        QTRY_COMPARE_WITH_TIMEOUT(bridge.lastState(), Device::Reserved, 10000);
        QCOMPARE(bridge.device.data(), device.data());
        QTRY_VERIFY(factory.isNull());
        QVERIFY(!device.isNull());
        QCOMPARE(bridge.status.name(), QStringLiteral("factory agent"));
        QTRY_VERIFY_WITH_TIMEOUT(!device->isPending(), 5000); // the refresh of the Reserved step

        // The bridge's requests now reach the device.
        emit bridge.z_release();
        QTRY_COMPARE_WITH_TIMEOUT(bridge.lastState(), Device::Attached, 5000);
        emit bridge.z_detach();
        QTRY_COMPARE_WITH_TIMEOUT(bridge.lastState(), Device::Detached, 5000);
        // The first six states are the reservation from Detached. The bridge's release adds
        // Releasing and Attached, and its detach goes straight to Detached.
        QCOMPARE(bridge.states, (QList<Device::State>{Device::Attaching, Device::Attached, Device::Releasing,
                                                      Device::Attached, Device::Reserving, Device::Reserved,
                                                      Device::Releasing, Device::Attached, Device::Detached}));
        // The factory is gone by now, so the test ends the device itself.
        delete device;
    }

    void failedAttachDeletesTheDevice()
    {
        RecordingBridge bridge;
        // With no listener on the port, the 800 ms status timeout ends the attach well within the
        // wait below.
        QPointer<DeviceFactory> factory = newFactory(AgentProcess::unusedUdpPort(), &bridge, 800);
        QPointer<Device> device = factory->device();
        factory->attach();
        QTRY_VERIFY_WITH_TIMEOUT(factory.isNull(), 5000);
        // No waiting here: once the factory is gone, the device must be gone too.
        QVERIFY(device.isNull());
        QCOMPARE(bridge.errors, QStringList{QStringLiteral("No reply from host")});
        QCOMPARE(bridge.lastState(), Device::Detached);
        // The bridge heard the error and the final state, but was never given the device.
        QVERIFY(bridge.device.isNull());
    }

    // A bridge deleted during the first attach: nothing calls into it, and the
    // device, which no one would ever detach, goes with the factory.
    void bridgeDeletedWhileAttaching()
    {
        auto *bridge = new RecordingBridge;
        QPointer<DeviceFactory> factory = newFactory(m_agent->port(), bridge);
        QPointer<Device> device = factory->device();
        factory->attach();
        // Deleted before the event loop can process any reply. The agent does answer, so it is the
        // missing bridge and not a failed attach that ends the device.
        delete bridge;
        QTRY_VERIFY_WITH_TIMEOUT(factory.isNull(), 5000);
        QVERIFY(device.isNull());
    }
};

QTEST_GUILESS_MAIN(TestDeviceFactory)
#include "tst_devicefactory.moc"
