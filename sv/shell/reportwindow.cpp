#include "reportwindow.h"

#include "base/notice.h"
#include "pagekit/filedialogs.h"
#include "report/report.h"
#include "svuserinterface.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

static const char savePathKey[] = "ReportWindow/savePath";

// A report page (A4, 210 x 297 mm) at the screen's resolution, beside the view's
// frame and scroll bar, within nine tenths of the screen's free area.
static QSize pageSize(const QScreen *screen)
{
    const qreal dotsPerMm = (screen ? screen->logicalDotsPerInch() : 96.0) / 25.4;
    QSize size(qRound(210 * dotsPerMm) + 40, qRound(297 * dotsPerMm));
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    return size;
}

ReportWindow::ReportWindow() : m_view(new QTextEdit(this))
{
    // Restored settings replace this size.
    resize(pageSize(QGuiApplication::primaryScreen()));
    setWindowTitle(QStringLiteral("Sitrova Report"));
    m_view->setReadOnly(true);
    setCentralWidget(m_view);
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Save"), this, &ReportWindow::saveReport);
    file->addSeparator();
    file->addAction(QStringLiteral("Print"), this, &ReportWindow::printReport);
    file->addSeparator();
    file->addAction(QStringLiteral("Close"), this, &QWidget::hide);
}

void ReportWindow::setReport(QTextDocument *report)
{
    QTextDocument *shown = m_view->document();
    if (shown && shown != report)
        shown->clear();
    m_view->setDocument(report);
    showNormal();
    raise();
    activateWindow();
}

void ReportWindow::saveReport()
{
    SvUserInterface *ui = SvUserInterface::current();
    const QString start =
        rememberedFolder(QLatin1String(savePathKey), ui ? ui->defaultDirectory() : documentsFolder());
    const QString path = askSaveFileName(nullptr, QStringLiteral("Save Report"), start, QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty())
        return;
    rememberFolder(QLatin1String(savePathKey), path);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    print(&printer);
    // The PDF engine opens the file only when painting starts.
    if (printer.printerState() == QPrinter::Error || !QFileInfo::exists(path))
        StrongError() << "Sitrova could not save the report as " << QDir::toNativeSeparators(path) << ".";
}

void ReportWindow::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        print(&printer);
}

void ReportWindow::print(QPrinter *printer)
{
    // The view keeps its place. It does not follow the layout for the printer, and the
    // layout for it, started anew after printing, is brought on to the end of what it
    // showed before it looks again: the start of a long report alone would leave it no
    // room below, and it would fall back to an earlier section.
    QTextDocument *document = m_view->document();
    const int lastShown = m_view->cursorForPosition(m_view->viewport()->rect().bottomRight()).position();
    const QSignalBlocker unseen(document->documentLayout());
    Report::print(printer, document);
    document->documentLayout()->blockBoundingRect(document->findBlock(lastShown));
}

void ReportWindow::saveSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("ReportWindow/state"), saveState(0));
    settings.setValue(QStringLiteral("ReportWindow/geometry"), saveGeometry());
}

void ReportWindow::restoreSettings()
{
    QSettings settings;
    restoreState(settings.value(QStringLiteral("ReportWindow/state")).toByteArray(), 0);
    restoreGeometry(settings.value(QStringLiteral("ReportWindow/geometry")).toByteArray());
}
