#include "userinterface.h"

#include "app/model.h"
#include "autosavefile.h"
#include "base/trace.h"
#include "document/project.h"
#include "svmainwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

static int traceLevel = 1;

UserInterface::UserInterface(const QStringList &arguments, SvMainWindow *mainWindow)
    : SvUserInterface(arguments, mainWindow)
{
    connect(Model::instance(), &Model::projectChanged, this, &UserInterface::autosave);
}

UserInterface::~UserInterface()
{
    if (!m_keepAutosave)
        QFile::remove(autosaveFilePath());
}

void UserInterface::quitOnSignal(int signal)
{
    SV_TRACE_DEBUG << "shutting down on signal" << signal;
    m_quitting = true;
    Project *project = Model::instance()->project();
    if (project && project->isUnsaved()) {
        writeAutosave();
        m_keepAutosave = true;
    }
    // Still starting (asking whether to recover a copy, which then stays for the next start).
    if (!project)
        m_keepAutosave = true;
    // Ends a question's loop now, and the main loop once it runs.
    QCoreApplication::quit();
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

QString UserInterface::recoveryQuestion(const QString &autosavePath)
{
    return QStringLiteral("It has been detected that Sitrova terminated abnormally. An existing autosave project "
                          "file was found (%1).\n\nWould you like to load this file?\n\nSelect yes to load this "
                          "file automatically.\nSelect no to discard this autosave file.")
        .arg(autosavePath);
}

void UserInterface::writeAutosave()
{
    Model *model = Model::instance();
    const Project *project = model->project();
    // A project as its file holds it needs no copy (opening a large one would write it all
    // out again), and a copy from before its last save would only offer old work back.
    if (project && !project->isNew() && !project->isUnsaved()) {
        QFile::remove(autosaveFilePath());
        return;
    }
    model->autosave(autosaveFilePath());
}

void UserInterface::chooseStartupProject()
{
    Model *model = Model::instance();
    const QString autosavePath = autosaveFilePath();
    if (QFile::exists(autosavePath)) {
        const auto answer = QMessageBox::question(mainWindow(), QCoreApplication::applicationName(),
                                                  recoveryQuestion(autosavePath),
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (m_quitting)
            return;
        if (answer == QMessageBox::Yes) {
            model->openAutosave(autosavePath);
            if (model->project())
                return;
        }
    }
    const QStringList args = arguments();
    if (args.size() > 1 && QFile::exists(args.at(1)))
        model->openProject(args.at(1));
    if (!model->project())
        model->createProject();
}
