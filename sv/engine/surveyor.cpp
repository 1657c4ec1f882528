#include "surveyor.h"

#include "base/notice.h"
#include "base/trace.h"

static int traceLevel = 1;

Surveyor::Surveyor(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("surveyor"));
}

// No survey plan is built yet, so no interface of a mobile agent can carry an
// assessment: every start is refused.
void Surveyor::start(Result *)
{
    StrongError() << "Failed to start assessment -- no Mobile Agents are connected.";
    emit started(false);
}

// Without a plan a cycle has nothing to run.
void Surveyor::measure(int index)
{
    SV_TRACE_DEBUG << objectName() << "measure" << index;
    emit measured();
}

void Surveyor::cancelMeasurement()
{
}

void Surveyor::finish()
{
    emit finished();
}
