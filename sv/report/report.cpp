/*
 * Produces report documents: registers the picture resources on construction, then gives each
 * request to a short-lived ReportBuilder, passing the project's first configuration, or null
 * without a project.
 */
#include "report.h"

#include "document/project.h"
#include "reportbuilder.h"

// Outside any namespace, as the resource system asks.
static void initReportResources()
{
    Q_INIT_RESOURCE(report);
}

Report::Report(QObject *parent) : QObject(parent)
{
    initReportResources();
}

QTextDocument *Report::generate(HeatVorn *heatVorn, bool fullReport)
{
    ReportBuilder builder(this, heatVorn, m_project ? m_project->firstConfig() : nullptr);
    return builder.build(fullReport);
}

QTextDocument *Report::generate(HeatVorn *heatVorn)
{
    return generate(heatVorn, true);
}
