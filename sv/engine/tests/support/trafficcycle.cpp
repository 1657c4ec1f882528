/*
 * Runs a Traffic task through its two passes on live agents and gathers what they yield. The first
 * execute() ends in the setup state; after a pause, both ends' StartFlowCommands and a second
 * execute() run together and yield the measurements.
 */
#include "trafficcycle.h"

#include "client.h"
#include "traffic.h"

#include "agentproto/flow.h"
#include "agentproto/startflowcommand.h"

#include <QTest>

static bool finish(Command &command)
{
    return QTest::qWaitFor([&] { return !command.isActive(); }, 60000);
}

TrafficCycle TrafficCycle::run(Traffic &task, int cycle, int pauseMs)
{
    TrafficCycle result;
    bool captured = false;
    const QMetaObject::Connection capture =
        QObject::connect(&task, &Traffic::addMeasurement, [&](const Measurement &measurement) {
            // Both statistics are taken at the first measurement only; later ones just add to the
            // values.
            if (!captured) {
                result.survey = task.surveyStats();
                result.stationary = task.stationaryStats();
                captured = true;
            }
            result.values << measurement;
        });
    task.setIndex(cycle);
    task.reset();
    task.execute();
    finish(task);
    result.setup = task.state();
    result.flowNumber = task.surveyFlow()->flowNumber();
    QTest::qWait(pauseMs);

    StartFlowCommand startSurvey;
    StartFlowCommand startStationary;
    if (task.surveyClient() && task.surveyClient()->client())
        startSurvey.setProtocol(task.surveyClient()->client()->protocol());
    if (task.stationaryClient() && task.stationaryClient()->client())
        startStationary.setProtocol(task.stationaryClient()->client()->protocol());
    task.reset();
    startSurvey.execute();
    startStationary.execute();
    task.execute();
    finish(task);
    result.measuring = task.state();
    finish(startSurvey);
    finish(startStationary);
    // The lambda refers to locals of this call while the task lives on, so the connection must end
    // before returning.
    QObject::disconnect(capture);
    return result;
}
