/*
 * Drives a traffic task through a set-up pass and a measuring pass, keeping the end state of both
 * and the measurements sent on the way. In run() one signal connection spans both passes, so
 * values sent during set-up are collected too. measure() relies on the caller having finished the
 * set-up pass and only records its state.
 */
#include "trafficcycle.h"

#include "engine/client.h"
#include "survey/traffic.h"

#include "agentproto/flow.h"
#include "agentproto/startflowcommand.h"

#include <QTest>

static bool finish(Command &command)
{
    return QTest::qWaitFor([&] { return !command.isActive(); }, 60000);
}

// Both flows' statistics are taken when the first value comes, before the flows go.
static QMetaObject::Connection capture(Traffic &task, TrafficCycle &result)
{
    // The lambda refers to the caller's result, so the caller must disconnect before it returns;
    // the task lives on.
    return QObject::connect(&task, &Traffic::addMeasurement, [&task, &result](const Measurement &measurement) {
        if (result.values.isEmpty()) {
            result.survey = task.surveyStats();
            result.stationary = task.stationaryStats();
        }
        result.values << measurement;
    });
}

TrafficCycle TrafficCycle::run(Traffic &task, int cycle, int pauseMs)
{
    TrafficCycle result;
    const QMetaObject::Connection connection = capture(task, result);
    task.setIndex(cycle);
    task.reset();
    task.execute();
    finish(task);
    result.setup = task.state();
    result.flowNumber = task.surveyFlow()->flowNumber();
    QTest::qWait(pauseMs);
    result.measuringPass(task);
    QObject::disconnect(connection);
    return result;
}

TrafficCycle TrafficCycle::measure(Traffic &task)
{
    TrafficCycle result;
    const QMetaObject::Connection connection = capture(task, result);
    result.setup = task.state();
    result.flowNumber = task.surveyFlow()->flowNumber();
    result.measuringPass(task);
    QObject::disconnect(connection);
    return result;
}

void TrafficCycle::measuringPass(Traffic &task)
{
    // These commands live on the stack, so both are waited for below before the method returns.
    // Each takes the protocol of its own agent's client when there is one.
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
    measuring = task.state();
    finish(startSurvey);
    finish(startStationary);
}
