/*
 * Feeds the interface of one running agent to the collector and checks the stations it announces.
 * The agent is started once for the whole program, and its interface is the reference for the
 * expected values. A second client object for the same interface, made by twin(), lets the test
 * delete a client without losing the agent's own.
 */
#include "clientstatemonitor.h"

#include "document/station.h"
#include "engine/client.h"
#include "engine/device.h"
#include "reservedagent.h"
#include "surveyradios.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The plan builder's collector of survey interfaces, on the interfaces of a real agent.
class TestClientStateMonitor : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QObject m_manager;
    // Declared after the folder and the object it is started with, so it is destroyed before them.
    std::unique_ptr<ReservedAgent> m_agent;
    Client *m_radio = nullptr;

    // Another object for the agent's interface, read afresh.
    Client *twin()
    {
        auto *copy = new Client(m_agent->device());
        // Index and protocol are copied before the query, since they tell which interface is to be
        // read.
        copy->setIndex(m_radio->index());
        copy->setProtocol(m_radio->protocol());
        // The spy exists before the request goes out, so the answer cannot be missed; without one
        // in five seconds the result is null.
        QSignalSpy updated(copy, qOverload<const AmbClient &>(&Client::updated));
        copy->ifInfo();
        return updated.wait(5000) ? copy : nullptr;
    }

private slots:
    void initTestCase()
    {
        // A skip here skips the test functions as well.
        if (!AgentProcess::isBuilt())
            QSKIP("daskel is not built");
        m_agent = std::make_unique<ReservedAgent>(m_dir.path(), QStringLiteral("monitor"), QStringLiteral("127.0.0.9"));
        QVERIFY(m_agent->start(SurveyRadios::survey("127.0.0.9"), &m_manager, QStringLiteral("Walker"),
                               QStringLiteral("Tablet")));
        m_radio = m_agent->client();
    }

    void cleanupTestCase()
    {
        m_agent.reset();
    }

    void stationsOncePerInterface()
    {
        ClientStateMonitor monitor;
        QList<Station *> stations;
        connect(&monitor, &ClientStateMonitor::addStation, this, [&](Station *s) { stations << s; });
        monitor.addClient(m_radio);
        // Adding the same client again must not give a second station.
        monitor.addClient(m_radio);
        monitor.addStations();
        QCOMPARE(stations.size(), 1);
        Station *station = stations.at(0);
        // Stations arrive without a parent, so the test owns them and deletes them at the end.
        QVERIFY(!station->parent());
        QCOMPARE(station->type(), Station::Wireless);
        QCOMPARE(station->name(), QStringLiteral("Survey Radio"));
        QCOMPARE(station->displayName(), m_radio->displayName());
        QCOMPARE(station->macAddress().toLower(), QStringLiteral("02:00:00:00:50:02"));
        QCOMPARE(station->linkSpeed(), 144000u);
        QCOMPARE(station->profile(), QStringLiteral("Tablet"));
        QCOMPARE(station->ssid(), QStringLiteral("lab"));
        QCOMPARE(station->bssid(), QStringLiteral("00:11:22:33:55:01"));
        QCOMPARE(station->ipAddress(), QHostAddress(QStringLiteral("127.0.0.9")));
        QCOMPARE(station->service(), QString::number(m_agent->process().port()));
        QCOMPARE(station->phyTypes(), m_radio->phyTypes());
        QCOMPARE(station->dot11AuthAlgo(), m_radio->dot11AuthAlgo());
        // The set is kept; an interface object that went is left out.
        Client *gone = twin();
        monitor.addClient(gone);
        delete gone;
        monitor.addStations();
        // The list grows from 1 to 2: the agent's interface is announced again, the deleted twin
        // is not.
        QCOMPARE(stations.size(), 2);
        qDeleteAll(stations);
    }
};

QTEST_GUILESS_MAIN(TestClientStateMonitor)
#include "tst_clientstatemonitor.moc"
