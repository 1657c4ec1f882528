#include "survey.h"

#include "assessmentrig.h"
#include "capturedrequests.h"
#include "surveyradios.h"
#include "base/notice.h"
#include "document/area.h"
#include "document/feedback.h"
#include "document/project.h"
#include "document/qualitycolor.h"
#include "document/site.h"
#include "document/station.h"
#include "document/trafficsla.h"
#include "engine/device.h"
#include "engine/surveyor.h"
#include "survey/surveyplan.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtTest>

// A whole assessment, headless, against real agents on loopback: a survey agent with a
// simulated WiFi radio and a stationary agent associated with it, three cycles at three
// locations, the live feedback of each, and the project file written and read back.
class TestAssessment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void threeCyclesAtThreeLocations();

private:
    QTemporaryDir m_dir;
    Notifications *m_notifications = nullptr;
    NoticeRouter *m_router = nullptr;
    QStringList m_errors;
};

static QString resultXml(const Result &result)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    result.save(writer);
    return xml;
}

// The control words to one agent, cut into cycles at each resync's status request.
static QList<QList<quint32>> cyclesOf(const QList<quint32> &words)
{
    QList<QList<quint32>> cycles;
    for (quint32 word : words) {
        if (word == 0x80 || cycles.isEmpty())
            cycles.append(QList<quint32>());
        cycles.last().append(word);
    }
    return cycles;
}

void TestAssessment::initTestCase()
{
    QVERIFY(AgentProcess::isBuilt());
    QVERIFY(m_dir.isValid());
    qunsetenv("SV_MOCK");
    qunsetenv("SV_CONFIG");
    m_notifications = new Notifications(this);
    m_router = new NoticeRouter(m_notifications);
    m_router->install();
    connect(m_notifications, &Notifications::notify, this, [this](const Notice &notice) {
        if (notice.types().testFlag(Notice::Error))
            m_errors << notice.message();
    });
}

void TestAssessment::threeCyclesAtThreeLocations()
{
    AssessmentRig rig(m_dir.path());
    const QString stationAddress = AssessmentRig::nextAddress();
    Device *stationary =
        rig.addAgent("stationary", stationAddress, SurveyRadios::stationary(stationAddress.toLatin1()), true);
    const QString surveyAddress = AssessmentRig::nextAddress();
    const QByteArray heard = "bss ssid=lab bssid=00:11:22:33:55:01 rssi=-52 freq=2437000 cap=0x0011\n"
                             "bss ssid=lab bssid=00:11:22:33:55:02 rssi=-71 freq=5180000 cap=0x0011\n"
                             "bss ssid=guest bssid=00:aa:bb:cc:dd:01 rssi=-80 freq=2412000 cap=0x0001\n";
    Device *survey = rig.addAgent("survey", surveyAddress,
                                  SurveyRadios::survey(surveyAddress.toLatin1(), "Survey Radio", heard), false);
    QVERIFY(stationary && survey);
    survey->setAssociatedDevice(stationary);

    Surveyor surveyor;
    surveyor.setManager(rig.manager());
    surveyor.setPlanBuilder(&SurveyPlan::buildAssessment);

    auto *project = new Project;
    QVERIFY(project->create());
    // One speed test and the four application flows of a laptop; the optional SLAs
    // that are off by default stay off.
    Area *area = project->sites().first()->areas().first();
    Survey control;
    control.connectSurveyor(&surveyor);
    QVERIFY(control.setActiveArea(area));
    QVERIFY(control.setActiveConfig(project->firstConfig()));

    QSignalSpy started(&control, &Survey::started);
    QSignalSpy measured(&control, &Survey::measured);
    QSignalSpy finished(&control, &Survey::finished);
    control.start();
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    QVERIFY(control.isActive());
    Result *result = control.result();
    QVERIFY(result);

    const QList<QPointF> points{{10, 20}, {30, 20}, {30, 45}};
    for (int cycle = 1; cycle <= points.size(); ++cycle) {
        control.measure(new Location(points.at(cycle - 1), nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(measured.count(), cycle, 120000);
        QCOMPARE(measured.last().first().toInt(), cycle);
    }
    control.finish();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(!result->isRunning());

    // Every cycle is in the result at its location, with RF and traffic values.
    QCOMPARE(result->cycleCount(), 3);
    QCOMPARE(result->locations().size(), 3);
    const QString client = result->clients().value(0);
    QCOMPARE(result->clients().size(), 1);
    QCOMPARE(result->station(client)->ssid(), QStringLiteral("lab"));
    QStringList bssids;
    for (AccessPoint *accessPoint : result->accessPoints())
        bssids << accessPoint->bssid();
    bssids.sort();
    QCOMPARE(bssids, (QStringList{"00:11:22:33:55:01", "00:11:22:33:55:02", "00:aa:bb:cc:dd:01"}));
    for (int cycle = 1; cycle <= 3; ++cycle) {
        QSet<QString> metrics;
        QStringList missing;
        for (Measurement *m : result->measurements()) {
            if (m->cycle() != cycle)
                continue;
            metrics << m->metric();
            QCOMPARE(m->location().point(), points.at(cycle - 1));
            QCOMPARE(m->primaryClient(), client);
            if (m->isMissing())
                missing << m->metric();
        }
        // The traffic reached the server's interface at the address its agent is bound
        // to, also on a machine with network interfaces of its own.
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("cycle %1: %2").arg(cycle).arg(missing.join(", "))));
        for (const char *metric : {"Signal Strength", "PHY Rate", "Downstream Data Goodput", "Upstream Data Goodput"})
            QVERIFY2(metrics.contains(QLatin1String(metric)), metric);
        QVERIFY2(metrics.size() >= 8, qPrintable(QStringList(metrics.values()).join(", ")));
    }

    // One feedback point per cycle: a scan-only view of the one client, and graded
    // application values once its network is selected.
    Feedback *feedback = control.feedback();
    QCOMPARE(feedback->elements().size(), 3);
    for (int i = 0; i < 3; ++i) {
        Element *element = feedback->elements().at(i);
        QCOMPARE(element->text(), QStringLiteral("Scanning done"));
        QCOMPARE(element->quality(), 1.0);
        QCOMPARE(element->color(1.0), qualityColor(1.0, 1.0));
        QCOMPARE(element->location().point(), points.at(i));
    }
    feedback->selectServiceSet(QStringLiteral("lab"));
    QCOMPARE(feedback->elements().size(), 3);
    for (Element *element : feedback->elements()) {
        const QString expected = element->quality() <= 0 ? QStringLiteral("One or more SLA values were not met")
                                                         : QStringLiteral("All SLA values were met");
        QVERIFY2(element->text() == expected || element->text() == "One or more measurement values are missing",
                 qPrintable(element->text()));
        QCOMPARE(element->color(1.0), qualityColor(element->quality(), 1.0));
    }

    // The plan's order on the survey agent, cycle by cycle: resync, flows destroyed,
    // scan, flows set up, flows started, statistics read.
    QString error;
    const QList<quint32> words = capturedRequests(rig.capturePath(), rig.agent("survey")->port(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QList<QList<quint32>> cycles = cyclesOf(words);
    // Before the first cycle: the reservation and its interface queries.
    while (!cycles.isEmpty() && !cycles.first().contains(0x86))
        cycles.removeFirst();
    QVERIFY2(cycles.size() >= 3, qPrintable(QString::number(cycles.size())));
    for (int i = 0; i < 3; ++i) {
        const QList<quint32> &cycle = cycles.at(i);
        const int destroy = cycle.indexOf(0x86);
        const int scan = cycle.indexOf(0x8A);
        const int setup = cycle.indexOf(0x85);
        const int start = cycle.indexOf(0x11);
        const int stats = cycle.indexOf(0x21);
        QVERIFY2(destroy >= 0 && destroy < scan && scan < setup && setup < start && start < stats,
                 qPrintable(QStringLiteral("cycle %1: %2 %3 %4 %5 %6").arg(i + 1).arg(destroy).arg(scan).arg(setup).arg(start).arg(stats)));
    }

    // The project file holds the graded assessment and reads back equal.
    const QString before = resultXml(*result);
    const QString path = m_dir.filePath(QStringLiteral("assessment.svp"));
    QVERIFY2(project->save(path), qPrintable(project->errorString()));
    Project reread;
    QVERIFY2(reread.open(path), qPrintable(reread.errorString()));
    const ResultList results = reread.sites().first()->areas().first()->results();
    QCOMPARE(results.size(), 1);
    QCOMPARE(resultXml(*results.first()), before);
    QCOMPARE(results.first()->cycleCount(), 3);
    QCOMPARE(results.first()->measurements().size(), result->measurements().size());
    delete project;
}

QTEST_GUILESS_MAIN(TestAssessment)
#include "tst_assessment.moc"
