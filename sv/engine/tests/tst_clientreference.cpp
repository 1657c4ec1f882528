/*
 * Checks that a ClientReference keeps hold of an agent interface while the Client objects standing
 * for it come and go. One reserved agent with a simulated survey adapter serves the tests, and
 * twin() makes further Client objects for the same interface, so that replacing and deleting them
 * can be tried without disturbing the shared m_radio.
 */
#include "client.h"
#include "clientreference.h"
#include "device.h"

#include "reservedagent.h"
#include "surveyradios.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The plan's handles on agent interfaces, on the interfaces of a real agent.
class TestClientReference : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QObject m_manager;
    std::unique_ptr<ReservedAgent> m_agent;
    Client *m_radio = nullptr;

    // Another object for the agent's interface, as a resync creates one, read afresh.
    Client *twin()
    {
        // The same index and protocol make the copy ask the agent about the same interface. The
        // device owns it, so it is freed even if a test stops early or the answer never comes and
        // null is returned.
        auto *copy = new Client(m_agent->device());
        copy->setIndex(m_radio->index());
        copy->setProtocol(m_radio->protocol());
        // The spy must exist before the request goes out, or the answer could be missed.
        QSignalSpy updated(copy, qOverload<const AmbClient &>(&Client::updated));
        copy->ifInfo();
        return updated.wait(5000) ? copy : nullptr;
    }

private slots:
    void initTestCase()
    {
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        m_agent = std::make_unique<ReservedAgent>(m_dir.path(), QStringLiteral("ref"), QStringLiteral("127.0.0.7"));
        QVERIFY(m_agent->start(SurveyRadios::survey("127.0.0.7"), &m_manager, QStringLiteral("Walker"),
                               QStringLiteral("Tablet")));
        m_radio = m_agent->client();
    }

    void cleanupTestCase()
    {
        // Done here while m_manager, the parent of the agent's Device, still exists.
        m_agent.reset();
    }

    void unbound()
    {
        ClientReference reference;
        QVERIFY(!reference.client());
        QCOMPARE(reference.index(), 10000u);
        QCOMPARE(int(reference.type()), 0);
        QVERIFY(reference.name().isEmpty());
        QVERIFY(reference.macAddress().isEmpty());
        QCOMPARE(reference.ipAddress(), QHostAddress(QStringLiteral("255.255.255.255")));
    }

    void bindingCopiesTheIdentity()
    {
        ClientReference reference;
        reference.setClient(m_radio);
        QCOMPARE(reference.client(), m_radio);
        QCOMPARE(reference.name(), QStringLiteral("Walker [127.0.0.7:%1]").arg(m_agent->process().port()));
        QCOMPARE(reference.index(), m_radio->index());
        QCOMPARE(reference.type(), AmbClient::Wireless);
        QCOMPARE(reference.macAddress().toLower(), QStringLiteral("02:00:00:00:50:02"));
        QCOMPARE(reference.ipAddress(), QHostAddress(QStringLiteral("127.0.0.7")));
    }

    // A re-created object of the same interface is followed; the reference tells when
    // its object goes, and the name stays.
    void followsTheInterface()
    {
        QPointer<Client> first = twin();
        QVERIFY(first);
        ClientReference reference;
        reference.setClient(first);
        QSignalSpy lost(&reference, &ClientReference::clientLost);
        Client *second = twin();
        QVERIFY(second);
        reference.matchClient(second);
        QCOMPARE(reference.client(), second);
        // The reference has moved on to the second object, so the end of the first must not count
        // as a loss.
        delete first;
        QCOMPARE(lost.count(), 0);
        // Matching the object that is already bound changes nothing.
        reference.matchClient(second);
        QCOMPARE(reference.client(), second);
        delete second;
        QCOMPARE(lost.count(), 1);
        QVERIFY(!reference.client());
        QCOMPARE(reference.name(), QStringLiteral("Walker [127.0.0.7:%1]").arg(m_agent->process().port()));
    }

    void otherInterfacesAreNotMatched()
    {
        ClientReference reference;
        reference.setClient(m_radio);
        // Interfaces with another index, and then null, are offered in turn, and the binding must
        // survive them all. If the agent has just the one interface, the loop offers nothing and
        // only the null call is tried.
        for (Client *other : m_agent->device()->clients()) {
            if (other->index() != m_radio->index())
                reference.matchClient(other);
        }
        reference.matchClient(nullptr);
        QCOMPARE(reference.client(), m_radio);
    }
};

QTEST_GUILESS_MAIN(TestClientReference)
#include "tst_clientreference.moc"
