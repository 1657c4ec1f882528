/*
 * Exports one assessment as a text document and a CSV file that share a base name. The document is
 * converted in memory and then saved through AtomicFile. The CSV is attempted whether or not that
 * worked, so a single call can report two failures.
 */
#include "assessmentexport.h"

#include "base/atomicfile.h"
#include "dataexporter.h"
#include "report.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTextDocument>
#include <QTextDocumentWriter>

#include <memory>

// Just the last suffix goes: plans/site.v2.csv gives plans/site.v2, and a bare site.csv gives
// ./site.
QString exportBaseName(const QString &chosenFile)
{
    const QFileInfo info(chosenFile);
    return info.path() + QLatin1Char('/') + info.completeBaseName();
}

namespace {

bool writeOdf(QTextDocument *document, const QString &fileName, QString *error)
{
    // The ODF writer closes its device when done, so the archive is built in memory
    // and then saved in one go.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, "ODF");
    if (!writer.write(document)) {
        *error = QStringLiteral("Cannot write %1: the document could not be converted").arg(fileName);
        return false;
    }
    AtomicFile file(fileName);
    // The order matters: commit() runs only after open() succeeded and the full byte count was
    // written, so a short write counts as a failure.
    if (!file.open() || file.write(buffer.data()) != buffer.data().size() || !file.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool exportAssessment(Report *report, HeatVorn *heatVorn, const QString &baseName, QString *error)
{
    QStringList problems;
    QString problem;
    {
        // The summary document serves this export only.
        std::unique_ptr<QTextDocument> document(report->generate(heatVorn, false));
        if (!writeOdf(document.get(), baseName + QStringLiteral(".odt"), &problem))
            problems << problem;
    }
    DataExporter exporter;
    if (!exporter.exportCsv(heatVorn, baseName + QStringLiteral(".csv"), &problem))
        problems << problem;
    if (error)
        *error = problems.join(QLatin1Char('\n'));
    return problems.isEmpty();
}
