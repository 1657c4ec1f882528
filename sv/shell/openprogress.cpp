/*
 * Turns progress reports into a modal dialog and a wait cursor, both set up by the first
 * unfinished report and removed by finish().
 */
#include "openprogress.h"

#include "document/projectholder.h"

#include <QApplication>
#include <QProgressDialog>

namespace {

constexpr int steps = 1000;

} // namespace

OpenProgress::OpenProgress(ProjectHolder *holder, QWidget *window) : QObject(window), m_window(window)
{
    connect(holder, &ProjectHolder::openProgressed, this, &OpenProgress::progressed);
}

OpenProgress::~OpenProgress()
{
    finish();
}

void OpenProgress::progressed(qint64 done, qint64 total)
{
    // Also catches 0 of 0, which would otherwise reach the division below.
    if (done >= total) {
        finish();
        return;
    }
    if (!m_dialog) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_dialog = new QProgressDialog(QStringLiteral("Opening the project..."), QString(), 0, steps, m_window);
        m_dialog->setWindowTitle(QStringLiteral("Open Project"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(500);
        m_dialog->setValue(0);
    }
    // 300 of 1200 gives 0.25 and so step 250.
    m_dialog->setValue(int(double(done) / double(total) * steps));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void OpenProgress::finish()
{
    if (!m_dialog)
        return;
    // The guarded pointer turns null here, so a second finish() does not restore the cursor twice.
    delete m_dialog;
    QApplication::restoreOverrideCursor();
}
