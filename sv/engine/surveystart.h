#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

// What the start of an assessment hands the worker thread. The assessment record lives
// in the GUI thread and is reached only through queued signals; what the worker reads
// of the project is copied in the GUI thread when the assessment starts, so that no
// read races with an edit there.
struct SurveyStart
{
    // The assessment record (a Result) that receives the measurements.
    QPointer<QObject> result;
    // True while the assessment's own configuration holds only default traffic SLAs.
    bool defaultTrafficSlas = true;
    // A private copy of the project's first configuration (a Config) for the survey
    // plan's traffic SLAs; null when the project has no configuration.
    QSharedPointer<QObject> planConfig;
};

Q_DECLARE_METATYPE(SurveyStart)
