// The Survey page walked as an engineer walks it: real agents on loopback (a survey
// agent with a simulated radio and a stationary server), the page's button to start
// and stop, left clicks on the drawing for each cycle, and the feedback drawn back.
#include "app/devicebridge.h"
#include "app/model.h"
#include "app/survey.h"
#include "base/notice.h"
#include "document/element.h"
#include "document/feedback.h"
#include "document/measurement.h"
#include "document/project.h"
#include "document/site.h"
#include "pagekit/mode.h"
#include "pages/survey/networksmodel.h"
#include "pages/survey/networkstree.h"
#include "pages/survey/surveywidget.h"
#include "pages/survey/surveywindow.h"
#include "testcontroller.h"
#include "testsupport/agentprocess.h"

#include <QAbstractItemModelTester>
#include <QGraphicsEllipseItem>
#include <QTemporaryDir>

namespace {

// A loopback address of its own for each agent of this process.
QString nextAddress()
{
    // Lives across calls, so the last number differs for each agent: 1, then 2 and so on.
    static int next = 1;
    // The process id modulo 200, plus 20, keeps the second number between 20 and 219 and makes a
    // clash between test processes running side by side unlikely. Process 1234 gets 54.
    return QStringLiteral("127.%1.61.%2").arg(20 + int(QCoreApplication::applicationPid() % 200)).arg(next++);
}

// The simulated adapter is connected to the first BSSID of lab. The bss lines make up the whole
// neighbourhood: two access points for lab and one for guest, which is what networkRows is later
// compared with.
QByteArray surveyRadio(const QString &address)
{
    return "[adapter wlsurvey0]\ndescription = Survey Radio\nmac = 02:00:00:00:50:02\nipv4 = " + address.toLatin1()
         + "\nlink-speed = 144000\nphy = g,n\nssid = lab\nbssid = 00:11:22:33:55:01\nrssi = -52\n"
           "auth = wpa2-psk\ncipher = ccmp\nstate = connected\n"
           "bss ssid=lab bssid=00:11:22:33:55:01 rssi=-52 freq=2437000 cap=0x0011\n"
           "bss ssid=lab bssid=00:11:22:33:55:02 rssi=-71 freq=5180000 cap=0x0011\n"
           "bss ssid=guest bssid=00:aa:bb:cc:dd:01 rssi=-80 freq=2412000 cap=0x0001\n";
}

// A wired adapter without bss lines, so this agent contributes no network to the tree.
QByteArray stationaryRadio(const QString &address)
{
    return "[adapter ethstat0]\ndescription = Stationary Wire\nwireless = no\nmac = 02:00:00:00:50:03\nipv4 = "
         + address.toLatin1() + "\nlink-speed = 1000000\n";
}

} // namespace

// The test functions run in the order written and share one model, window and project. The failed
// start has to come before any agent is added, and the last test starts an assessment with the
// devices that threeSpotsClickedOnTheDrawing reserved.
class TestSurveyPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    SvModel *m_model = nullptr;
    ModeAction *m_action = nullptr;
    SurveyWindow *m_window = nullptr;
    // Both agents stay null until the test that starts them, and deleting a null pointer in
    // cleanupTestCase does nothing.
    AgentProcess *m_surveyAgent = nullptr;
    AgentProcess *m_stationaryAgent = nullptr;

    SurveyWidget *view() const { return m_window->surveyWidget(); }
    Survey *survey() const { return m_model->survey(); }
    Feedback *feedback() const { return survey()->feedback(); }

    // Sends press and release to the viewport, where a graphics view receives its mouse events.
    // Both are handled before this returns, so a test can check the view's reaction on its next
    // line.
    void click(QPoint at)
    {
        QTest::mousePress(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Adds a device to the project and points it at a running agent's address and port. The device
    // is not reserved here; the caller does that once the two are associated.
    DeviceBridge *addAgent(AgentProcess *agent, const QString &address, DeviceRecord::Role role)
    {
        auto *bridge = qobject_cast<DeviceBridge *>(m_model->project()->createDevice());
        bridge->setAlias(role == DeviceRecord::Survey ? "survey" : "stationary");
        bridge->setAddress(address);
        bridge->setService(QString::number(agent->port()));
        bridge->setProfile(QStringLiteral("Laptop"));
        bridge->setRole(role);
        return bridge;
    }

    // The dots show the feedback's elements: place, size, colour and tool tip.
    void compareDots(qreal radius)
    {
        // Dots are appended in the order of the feedback's elements, so both lists can be compared
        // index by index.
        const ElementList elements = feedback()->elements();
        const QList<QGraphicsEllipseItem *> dots = view()->elementItems();
        QCOMPARE(dots.size(), elements.size());
        for (int i = 0; i < dots.size(); ++i) {
            const Element *element = elements.at(i);
            const QColor colour = element->isValue() ? element->color(0.8) : QColor(25, 25, 25, 100);
            QCOMPARE(dots.at(i)->pos(), element->location().point());
            // A tenth of the radius on each side of the centre: radius 50 gives a rectangle from
            // -5, -5 with sides of 10.
            QCOMPARE(dots.at(i)->rect(), QRectF(-radius / 10, -radius / 10, radius / 5, radius / 5));
            QCOMPARE(dots.at(i)->brush().color(), colour);
            QCOMPARE(dots.at(i)->toolTip(), element->text());
            // Checks the stacking order too: the lower quality lies on top.
            QCOMPARE(dots.at(i)->zValue(), -element->quality());
            QCOMPARE(dots.at(i)->scene(), view()->scene());
        }
    }

    // The dots' tool tips with their colours.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (QGraphicsEllipseItem *dot : view()->elementItems())
            texts << dot->toolTip() + " " + dot->brush().color().name(QColor::HexArgb);
        return texts;
    }

    // Gives one string for each SSID row, its BSSIDs after a colon and separated by spaces. The
    // order is the model's own, so a row that moved or appeared twice would show in the
    // comparison.
    QStringList networkRows() const
    {
        NetworksModel *networks = m_window->networksTree()->networksModel();
        QStringList rows;
        for (int row = 0; row < networks->rowCount(); ++row) {
            const QModelIndex ssid = networks->index(row, 0);
            QStringList bssids;
            for (int child = 0; child < networks->rowCount(ssid); ++child)
                bssids << networks->bssid(networks->index(child, 0, ssid));
            rows << networks->ssid(ssid) + ": " + bssids.join(' ');
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(AgentProcess::isBuilt());
        QVERIFY(m_dir.isValid());
        // The environment is set before the model is created, so that its construction already
        // sees these values.
        qputenv("SV_AGENTS", m_dir.filePath("agents.cap").toLocal8Bit());
        qputenv("SV_CONFIG", "scan,data");
        qunsetenv("SV_MOCK");
        // The window, its view and its tree connect to the survey only if they find one while they
        // are constructed, so the model comes first.
        m_model = new SvModel;
        m_action = new ModeAction(QIcon(), QStringLiteral("Survey"));
        m_window = new SurveyWindow(m_action);
        m_window->resize(1000, 700);
        m_window->show();
        // The clicks and position checks need a window that is really on screen with its final
        // size.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The page follows the survey to the new project's area.
        m_model->createProject();
        QCOMPARE(m_window->area(), survey()->activeArea());
        // Without a scene the view ignores clicks and feedback updates, and the tests below would
        // have nothing to look at.
        QVERIFY(view()->scene());
    }

    void cleanupTestCase()
    {
        // What uses something goes before what it uses: the window holds the action and listens to
        // the survey, and the model's devices are connected to the agents.
        delete m_window;
        delete m_action;
        delete m_model;
        delete m_surveyAgent;
        delete m_stationaryAgent;
    }

    void buttonWithoutAgentsStaysAStartButton()
    {
        // The spy exists before the button is pressed, so a failure reported at once is counted
        // too.
        QSignalSpy failed(survey(), &Survey::startFailed);
        m_action->trigger();
        QTRY_COMPARE(failed.count(), 1);
        // The press had checked the button; surveyStopped, connected to startFailed, unchecks it
        // without calling finish.
        QVERIFY(!m_action->isChecked());
        QCOMPARE(m_action->text(), QStringLiteral("Start Assessment"));
    }

    void threeSpotsClickedOnTheDrawing()
    {
        Area *area = survey()->activeArea();
        area->setDrawingScale(5);
        area->setRadiusOfInfluence(10);
        // Scale 5 times radius 10 is 50 pixels on each side. The circle was resized by the area's
        // change signals alone, with no mouse move.
        QCOMPARE(view()->cursorCircle()->rect(), QRectF(-50, -50, 100, 100));

        const QString surveyAddress = nextAddress();
        const QString stationAddress = nextAddress();
        // Both agents are started before addAgent is called, since it reads the port from the
        // process.
        m_stationaryAgent = new AgentProcess(m_dir.path(), "stationary");
        m_stationaryAgent->setRadio(stationaryRadio(stationAddress));
        QVERIFY(m_stationaryAgent->start(AgentProcess::unusedUdpPort(), {"-i", stationAddress}));
        m_surveyAgent = new AgentProcess(m_dir.path(), "survey");
        m_surveyAgent->setRadio(surveyRadio(surveyAddress));
        QVERIFY(m_surveyAgent->start(AgentProcess::unusedUdpPort(), {"-i", surveyAddress}));
        DeviceBridge *stationary = addAgent(m_stationaryAgent, stationAddress, DeviceRecord::Stationary);
        DeviceBridge *mobile = addAgent(m_surveyAgent, surveyAddress, DeviceRecord::Survey);
        // Set before either device is reserved, so the pair is known by the time the agents are
        // contacted.
        mobile->setAssociatedDevice(stationary);
        stationary->reserve();
        mobile->reserve();
        // Reserving goes over the network and completes later, so the test waits for both devices
        // up to a limit.
        QTRY_VERIFY_WITH_TIMEOUT(stationary->isReserved(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(mobile->isReserved(), 15000);
        // The survey agent knows its stationary partner, whichever was reserved first:
        // without it the cycles would measure no traffic at all.
        QTRY_VERIFY_WITH_TIMEOUT(mobile->property("liveDevice").value<QObject *>()->property("associatedDevice").value<QObject *>()
                                     == stationary->property("liveDevice").value<QObject *>(),
                                 5000);

        // From here to the end of the test the tester checks the model's indexes, parents and row
        // counts as it changes, and reports a contradiction as a test failure.
        QAbstractItemModelTester tester(m_window->networksTree()->networksModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy started(survey(), &Survey::started);
        QSignalSpy measured(survey(), &Survey::measured);
        m_action->trigger();
        // The start completes asynchronously; the checked button and the new text are examined
        // only after the signal.
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 15000);
        QVERIFY(m_action->isChecked());
        QCOMPARE(m_action->text(), QStringLiteral("Stop Assessment"));
        QCOMPARE(m_action->toolTip(), QStringLiteral("Stop Assessment"));
        // Kept from the running survey, to be found again among the area's results after the
        // finish.
        Result *result = survey()->result();

        // The cursor circle follows the mouse while surveying.
        QMouseEvent hover(QEvent::MouseMove, QPointF(200, 200), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Sent straight to the viewport, so the real mouse pointer plays no part.
        QApplication::sendEvent(view()->viewport(), &hover);
        QVERIFY(view()->cursorCircle()->isVisible());
        QCOMPARE(view()->cursorCircle()->pos(), view()->mapToScene(200, 200));

        const QList<QPoint> spots{{150, 150}, {300, 180}, {420, 300}};
        for (int cycle = 1; cycle <= spots.size(); ++cycle) {
            // Worked out once before the click; the cursor circle, the location and the dot are
            // each compared with this same point.
            const QPointF spot = view()->mapToScene(spots.at(cycle - 1));
            click(spots.at(cycle - 1));
            // Checked without waiting: the view changes its cursor while it handles the release.
            QCOMPARE(view()->cursor().shape(), Qt::WaitCursor);
            QCOMPARE(view()->cursorCircle()->brush().color(), QColor(128, 128, 128, 128));
            // The location circle appears as the cycle starts; the dot follows only after the
            // measurement.
            QCOMPARE(view()->locationItems().size(), cycle);
            QCOMPARE(view()->locationItems().last()->pos(), spot);
            QCOMPARE(view()->locationItems().last()->rect(), QRectF(-50, -50, 100, 100));
            // Elsewhere while measuring: the grey circle stays where the result goes;
            // the click adds no cycle, keeps the wait cursor and says why.
            QVERIFY(survey()->isMeasuring());
            QMouseEvent away(QEvent::MouseMove, QPointF(40, 40), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view()->viewport(), &away);
            QCOMPARE(view()->cursorCircle()->pos(), spot);
            // A new spy in each round, so exactly one notice is expected from the one refused
            // click.
            QSignalSpy notices(m_model->notifications(), &Notifications::notify);
            click({40, 40});
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().first().value<Notice>().message(),
                     QStringLiteral("A measurement is running: click the next location when it has finished."));
            // Neither the cycle number nor the list of locations may grow from the refused click.
            QCOMPARE(survey()->cycle(), cycle);
            QCOMPARE(result->locations().size(), cycle);
            QCOMPARE(view()->cursor().shape(), Qt::WaitCursor);
            QCOMPARE(view()->cursorCircle()->pos(), spot);
            QCOMPARE(view()->cursorCircle()->brush().color(), QColor(128, 128, 128, 128));
            QVERIFY(view()->cursorCircle()->isVisible());

            // A cycle measures real traffic between the agents, hence the long limit. The spy has
            // counted since before the first cycle, so its count equals the cycle number.
            QTRY_COMPARE_WITH_TIMEOUT(measured.count(), cycle, 120000);
            QCOMPARE(view()->cursor().shape(), Qt::CrossCursor);
            QCOMPARE(view()->cursorCircle()->brush().style(), Qt::NoBrush);
            QCOMPARE(view()->cursorCircle()->pen().color(), QColor(Qt::black));
            QCOMPARE(result->locations().last()->point(), spot);
            // Free again, the circle follows the mouse.
            QApplication::sendEvent(view()->viewport(), &away);
            QCOMPARE(view()->cursorCircle()->pos(), view()->mapToScene(40, 40));
            // The dot may arrive after the measured signal, so this waits, while the checks above
            // do not.
            QTRY_COMPARE(view()->elementItems().size(), cycle);
            QCOMPARE(view()->elementItems().last()->pos(), spot);
            compareDots(50);
            // The first cycle chose the mobile agent's network for the feedback.
            QCOMPARE(feedback()->selectedServiceSet(), QStringLiteral("lab"));
            // Compared after each cycle: the same three access points are reported again, and the
            // refresh must not add them twice.
            QCOMPARE(networkRows(), QStringList({"lab: 00:11:22:33:55:01 00:11:22:33:55:02", "guest: 00:aa:bb:cc:dd:01"}));
        }
        // Every cycle of the agent's own network was measured.
        for (Element *element : feedback()->elements())
            QVERIFY2(element->isValue(), qPrintable(element->text()));

        // Narrowing to one BSSID, then to the other network: the dots follow the
        // narrowed feedback.
        NetworksTree *tree = m_window->networksTree();
        NetworksModel *networks = tree->networksModel();
        const QModelIndex lab = networks->indexOfSsid("lab");
        // Row 0 below lab is the first BSSID seen. The selection passes through selectionChanged,
        // bssidSelected and changeBssid to the feedback in direct calls, so the next line can
        // check it at once.
        tree->selectionModel()->select(networks->index(0, 0, lab), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(feedback()->selectedAccessPoint(), QStringLiteral("00:11:22:33:55:01"));
        // The BSSID's own grades: equal to the network's when every cycle used it, so
        // only the dots' match with the narrowed feedback is certain.
        compareDots(50);
        // No cycle was measured over guest, so this compares the dots with a feedback narrowed to
        // a network the agent did not use.
        tree->selectionModel()->select(networks->indexOfSsid("guest"), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(feedback()->selectedServiceSet(), QStringLiteral("guest"));
        compareDots(50);
        // Each refresh leaves the list collapsed and without a selection.
        QVERIFY(tree->selectionModel()->selectedIndexes().isEmpty());
        // The index from before still fits: refreshes only append, so lab keeps row 0 and its
        // Item. As the selection was emptied, choosing it counts as a change and emits again.
        tree->selectionModel()->select(lab, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(feedback()->selectedServiceSet(), QStringLiteral("lab"));

        // A new scale resizes every circle and dot.
        area->setDrawingScale(6);
        // Scale 6 times radius 10 is 60 pixels, so the circles are 120 wide and the dots have a
        // radius of 6.
        QCOMPARE(view()->cursorCircle()->rect(), QRectF(-60, -60, 120, 120));
        QCOMPARE(view()->locationItems().first()->rect(), QRectF(-60, -60, 120, 120));
        compareDots(60);

        // Remove Last Measurement takes back the last circle and rebuilds the dots.
        survey()->removeLastMeasurement();
        // Three circles less the one removed; the dots are checked as well because they come by a
        // different path from the feedback.
        QCOMPARE(view()->locationItems().size(), 2);
        QCOMPARE(view()->elementItems().size(), 2);
        compareDots(60);

        QSignalSpy finished(survey(), &Survey::finished);
        // The second press unchecks the button, and toggleSurveyor then calls finish.
        m_action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        QVERIFY(!m_action->isChecked());
        QCOMPARE(m_action->text(), QStringLiteral("Start Assessment"));
        QVERIFY(area->results().contains(result));
        // Three cycles were measured and one was taken back before the finish.
        QCOMPARE(result->cycleCount(), 2);
        QVERIFY(!result->isRunning());
        // Index 1 is the second spot, now the last. The new drawing scale resized the circles but
        // not the view's mapping, so the same pixel still gives the same point.
        QCOMPARE(result->locations().at(1)->point(), view()->mapToScene(spots.at(1)));

        // After the assessment a click measures nothing and the circle stays hidden.
        click(spots.first());
        // The survey is no longer active, so the release is ignored and no wait cursor appears.
        QCOMPARE(view()->cursor().shape(), Qt::CrossCursor);
        // The move still sets the hidden circle's position, but without a running assessment it is
        // not shown.
        QApplication::sendEvent(view()->viewport(), &hover);
        QVERIFY(!view()->cursorCircle()->isVisible());
    }

    // A cycle whose value was not measured gets a grey dot of its own, not a failure's.
    void unmeasuredValueIsNoFailure()
    {
        Area *area = survey()->activeArea();
        Result *result = area->createResult();
        // Drops the dots of the assessment before, so the count of 1 below can only come from this
        // result.
        feedback()->clear();
        feedback()->setResult(result);
        // The cycle is played by hand without agents: start, location, measurement and end, all
        // with cycle number 1.
        result->measureStart(1);
        result->addLocation(new Location(QPointF(120, 80), nullptr));
        // Client, metric and quantity are filled in but no value is set, which is the case under
        // test.
        Measurement unmeasured;
        unmeasured.setCycle(1);
        unmeasured.setPrimaryClient(QStringLiteral("laptop"));
        unmeasured.setMetric(QStringLiteral("Signal Strength"));
        unmeasured.setQuantity(Quantity(Quantity::RSSI));
        result->addMeasurement(unmeasured);
        result->measureEnd(1);
        QTRY_COMPARE(view()->elementItems().size(), 1);
        QGraphicsEllipseItem *dot = view()->elementItems().first();
        QCOMPARE(dot->toolTip(), QStringLiteral("One or more measurement values are missing"));
        // The view's own grey for an element without a value, not a colour taken from the grades.
        QCOMPARE(dot->brush().color(), QColor(25, 25, 25, 100));
        QCOMPARE(dot->pos(), QPointF(120, 80));
        // The feedback lets go of the result before the area removes it, and its clear takes the
        // dot off the drawing.
        feedback()->setResult(nullptr);
        feedback()->clear();
        area->removeResult(result);
    }

    // Stop pressed while the assessment is still starting ends it once it has started.
    void stopWhileStartingIsNotLost()
    {
        QSignalSpy started(survey(), &Survey::started);
        QSignalSpy finished(survey(), &Survey::finished);
        // Makes sure the earlier tests left no survey running, since a press would then stop it
        // instead of starting one.
        QVERIFY(!survey()->isBusy());
        m_action->trigger();
        QVERIFY(survey()->isBusy());
        // Busy but not active is the state in between: the start has been asked for and has not
        // completed.
        QVERIFY(!survey()->isActive());
        // The button is still checked from the first press, so this one unchecks it and calls
        // finish during the start.
        m_action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        // The start was not dropped: it completed once and the finish followed it.
        QCOMPARE(started.count(), 1);
        QVERIFY(!survey()->isBusy());
        // surveyStarted had checked the button again in the meantime; surveyStopped must have the
        // last word.
        QVERIFY(!m_action->isChecked());
        QCOMPARE(m_action->text(), QStringLiteral("Start Assessment"));
    }
};

SV_PAGE_TEST_MAIN(TestSurveyPage)
#include "tst_surveypage.moc"
