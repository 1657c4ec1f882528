/*
 * Plays a whole survey without a user: AssessmentRig starts two agents, a Surveyor works with
 * their manager, and a Survey measures the prepared project spot by spot. In each cycle the radio
 * file is rewritten first, then the throttle is set, then the measurement is requested, and the
 * next cycle waits until this one has been reported. The survey's signals only set local
 * variables, which QTest::qWaitFor() polls while it keeps the event loop running. The project is
 * saved after the last cycle and then opened again to check what was written.
 */
#include "examplewalk.h"

#include "airtimethrottle.h"
#include "floorplan.h"
#include "radiomodel.h"

#include "assessmentrig.h"
#include "surveyradios.h"

#include "app/survey.h"
#include "base/notice.h"
#include "document/area.h"
#include "document/config.h"
#include "document/project.h"
#include "document/result.h"
#include "document/signalsla.h"
#include "document/site.h"
#include "document/trafficsla.h"
#include "engine/device.h"
#include "engine/surveyor.h"
#include "survey/surveyplan.h"

#include <QTest>
#include <QTextStream>

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The ward's floor, and the SLAs of a laptop: the four application flows, without the
// speed test, whose set-up and run would more than double each cycle.
void prepare(Project &project)
{
    // first() needs a list that is not empty, so project.create() has to come before this
    // function.
    Area *area = project.sites().first()->areas().first();
    area->setDrawing(FloorPlan::drawing());
    area->setDrawingName(QStringLiteral("Ward 7, first floor"));
    area->setUnitName(QStringLiteral("m"));
    area->setDrawingScale(FloorPlan::pixelsPerMetre);
    area->setRadiusOfInfluence(3.0);

    Config *config = project.firstConfig();
    config->setSiteLocation(QStringLiteral("St. Brigid's Clinic, Ward 7"));
    config->setTestedBy(QStringLiteral("Sitrova sample walk"));
    config->setTestDescription(QStringLiteral("A walk through every room of the ward, made by scripts/make-example.sh"));
    // Only the SLAs marked optional are switched off; the others keep the setting they came with.
    for (TrafficSla *sla : config->trafficSlasForHostType(QStringLiteral("Laptop")))
        if (sla->optional())
            sla->setEnabled(false);
}

} // namespace

bool ExampleWalk::run()
{
    // Declared first and therefore destroyed last, so the router stays in place while everything
    // below is torn down.
    Notifications notifications;
    NoticeRouter router(&notifications);
    router.install();
    QObject::connect(&notifications, &Notifications::notify, [](const Notice &notice) {
        if (notice.types() & (Notice::Warning | Notice::Error))
            err() << "makeexample: notice: " << notice.message() << Qt::endl;
    });

    if (!AgentProcess::isBuilt()) {
        err() << "makeexample: the agent daskel is not built beside this program" << Qt::endl;
        return false;
    }
    // The full walk has 30 spots (1 + 6 x 3 + 1 + 5 x 2). mid() takes the first ones and accepts a
    // count that is too large, but a count of 0 would leave first() below without an element.
    const QList<QPointF> walk = FloorPlan::walk().mid(0, cycles);
    RadioModel radio(seed);
    // The first spot is worked out before the agents exist because the laptop's agent is added
    // with a finished radio description.
    RadioModel::Spot spot = radio.at(walk.first());

    AssessmentRig rig(workFolder);
    const QString stationAddress = AssessmentRig::nextAddress();
    Device *stationary = rig.addAgent(QStringLiteral("server"), stationAddress,
                                      SurveyRadios::stationary(stationAddress.toLatin1()), true);
    const QString surveyAddress = AssessmentRig::nextAddress();
    Device *laptop = rig.addAgent(QStringLiteral("laptop"), surveyAddress,
                                  RadioModel::describe(spot, surveyAddress.toLatin1()), false);
    if (!stationary || !laptop) {
        err() << "makeexample: the agents did not come up (logs in " << workFolder << ")" << Qt::endl;
        return false;
    }
    laptop->setAssociatedDevice(stationary);
    AgentProcess *laptopAgent = rig.agent(QStringLiteral("laptop"));

    Surveyor surveyor;
    surveyor.setManager(rig.manager());
    surveyor.setPlanBuilder(&SurveyPlan::buildAssessment);

    Project project;
    project.create();
    prepare(project);
    Survey control;
    control.connectSurveyor(&surveyor);
    control.setActiveArea(project.sites().first()->areas().first());
    control.setActiveConfig(project.firstConfig());

    int measured = 0;
    bool started = false;
    bool finished = false;
    // Connected before start(), so that a signal raised within that call is not missed.
    QObject::connect(&control, &Survey::started, [&] { started = true; });
    QObject::connect(&control, &Survey::measured, [&](int cycle) { measured = cycle; });
    QObject::connect(&control, &Survey::finished, [&] { finished = true; });
    control.start();
    if (!QTest::qWaitFor([&] { return started; }, 15000)) {
        err() << "makeexample: the assessment did not start" << Qt::endl;
        return false;
    }
    control.result()->setName(QStringLiteral("Ward 7 walk"));

    // Declared after the rig and so destroyed before it: on an early return from the loop, the
    // destructor continues a stopped laptop agent before the rig is torn down.
    AirtimeThrottle throttle;
    for (int cycle = 1; cycle <= walk.size(); ++cycle) {
        const QPointF at = walk.at(cycle - 1);
        // The first spot is already known. Asking for it again would draw new random numbers, and
        // the spot would no longer match the description the agent was started with.
        if (cycle > 1)
            spot = radio.at(at);
        if (!laptopAgent->rewriteRadio(RadioModel::describe(spot, surveyAddress.toLatin1()))) {
            err() << "makeexample: cannot write the laptop's radio file" << Qt::endl;
            return false;
        }
        throttle.setStalledShare(laptopAgent->processId(), spot.stalledShare);
        control.measure(new Location(at, nullptr));
        // The signal carries the number of the finished cycle, counted from 1, which is why the
        // loop counts from 1 too and takes its point from cycle - 1.
        if (!QTest::qWaitFor([&] { return measured == cycle; }, 120000)) {
            err() << "makeexample: cycle " << cycle << " did not finish" << Qt::endl;
            return false;
        }
        // Continues the agent and stops the period timer, so the laptop runs freely until the next
        // spot's share is set.
        throttle.setStalledShare(0, 0);
        const RadioModel::Heard &joined = spot.heard.at(spot.associated);
        err() << QStringLiteral("cycle %1/%2 at (%3, %4): %5 %6 dBm, link %7 Mbit/s, stalled %8%")
                     .arg(cycle).arg(walk.size()).arg(at.x()).arg(at.y()).arg(joined.accessPoint.bssid)
                     .arg(joined.rssi).arg(spot.linkKbps / 1000.0).arg(int(spot.stalledShare * 100))
              << Qt::endl;
    }
    control.finish();
    if (!QTest::qWaitFor([&] { return finished; }, 15000)) {
        err() << "makeexample: the assessment did not finish" << Qt::endl;
        return false;
    }
    if (!project.save(output)) {
        err() << "makeexample: " << project.errorString() << Qt::endl;
        return false;
    }
    Project reread;
    // The order of the tests matters: value(0) gives null for an empty list, so first() on the
    // next line is reached only when a result exists. After a walk of 30 spots that result must
    // hold 30 cycles.
    if (!reread.open(output) || reread.sites().first()->areas().first()->results().value(0) == nullptr
        || reread.sites().first()->areas().first()->results().first()->cycleCount() != walk.size()) {
        err() << "makeexample: " << output << " does not read back: " << reread.errorString() << Qt::endl;
        return false;
    }
    return true;
}
