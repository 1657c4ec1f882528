// Runs measurement cycles of a whole assessment and prints, per cycle, the wall time
// beside the CPU time of this program: the rest is waiting for the agents (and, with
// real agents, the plan's own pauses and traffic durations).
//
//   build/bin/bench_assessment [mock cycles] [agent cycles]     (default 200 and 2)
//
// The mock run sets SV_MOCK=data,null (the simulated data of every set); both runs
// start a real survey agent on loopback, the agent run also a stationary agent.

#include "assessmentrig.h"
#include "../sv/engine/tests/support/surveyradios.h"

#include "document/config.h"
#include "document/project.h"
#include "document/result.h"
#include "engine/device.h"
#include "engine/surveyor.h"
#include "survey/surveyplan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>

namespace {

struct Times
{
    double wallMs = 0;
    double cpuMs = 0;
};

bool runCycles(AssessmentRig &rig, int cycles, const char *label)
{
    Project project;
    project.create();
    Result result;
    result.setConfig(project.firstConfig());
    Surveyor surveyor;
    surveyor.setManager(rig.manager());
    surveyor.setPlanBuilder(&SurveyPlan::buildAssessment);
    QSignalSpy started(&surveyor, &Surveyor::started);
    QSignalSpy measured(&surveyor, &Surveyor::measured);
    SurveyStart start;
    start.result = &result;
    auto *copy = new Config;
    copy->copy(project.firstConfig());
    start.planConfig = QSharedPointer<QObject>(copy);
    surveyor.start(start);
    if (started.isEmpty() || !started.first().first().toBool()) {
        std::fprintf(stderr, "%s: the assessment did not start\n", label);
        return false;
    }
    Times total;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        QElapsedTimer wall;
        wall.start();
        const std::clock_t cpu = std::clock();
        result.measureStart(cycle);
        result.addLocation(new Location(QPointF(cycle, cycle), nullptr));
        surveyor.measure(cycle);
        if (!QTest::qWaitFor([&] { return measured.count() == cycle; }, 180000)) {
            std::fprintf(stderr, "%s: cycle %d did not end\n", label, cycle);
            return false;
        }
        result.measureEnd(cycle);
        total.wallMs += wall.nsecsElapsed() / 1e6;
        total.cpuMs += double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
    }
    surveyor.finish();
    std::printf("%-12s %6d cycles  %10.2f ms wall/cycle  %8.2f ms program CPU/cycle  %10.2f ms waiting/cycle  "
                "%d measurements\n",
                label, cycles, total.wallMs / cycles, total.cpuMs / cycles, (total.wallMs - total.cpuMs) / cycles,
                int(result.measurements().size()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int mockCycles = argc > 1 ? std::atoi(argv[1]) : 200;
    const int agentCycles = argc > 2 ? std::atoi(argv[2]) : 2;
    QTemporaryDir dir;
    qunsetenv("SV_CONFIG");

    {
        qputenv("SV_MOCK", "data,null");
        AssessmentRig rig(dir.path());
        const QString address = AssessmentRig::nextAddress();
        if (!rig.addAgent("mock-survey", address, SurveyRadios::survey(address.toLatin1()), false))
            return 1;
        if (!runCycles(rig, mockCycles, "SV_MOCK"))
            return 1;
        qunsetenv("SV_MOCK");
    }
    if (agentCycles > 0) {
        AssessmentRig rig(dir.path());
        const QString stationAddress = AssessmentRig::nextAddress();
        Device *stationary = rig.addAgent("bench-stationary", stationAddress,
                                          SurveyRadios::stationary(stationAddress.toLatin1()), true);
        const QString surveyAddress = AssessmentRig::nextAddress();
        Device *survey = rig.addAgent("bench-survey", surveyAddress, SurveyRadios::survey(surveyAddress.toLatin1()), false);
        if (!stationary || !survey)
            return 1;
        survey->setAssociatedDevice(stationary);
        if (!runCycles(rig, agentCycles, "agents"))
            return 1;
    }
    return 0;
}
