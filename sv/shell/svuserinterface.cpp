/*
 * Builds the program's actions and joins them to the model, the survey and the project dialogs,
 * then reacts to what these report. initialise() keeps a fixed order, since toolbars look up
 * actions by object name and the project signals must be connected before a startup project is
 * chosen. While a survey runs, the enabled actions and the autosave rhythm change together: a
 * check after a measurement takes the place of the periodic timer. Report and export both work on
 * the active assessment and refuse without one. Windows, loader and script sit in QPointers, which
 * turn null when the object is destroyed.
 */
#include "svuserinterface.h"

#include "app/model.h"
#include "app/survey.h"
#include "document/project.h"
#include "document/site.h"
#include "heatmap/heatvorn.h"
#include "pagekit/filedialogs.h"
#include "pagekit/svapplication.h"
#include "pagekit/themeicon.h"
#include "openprogress.h"
#include "projectloader.h"
#include "report/analysis.h"
#include "report/assessmentexport.h"
#include "report/report.h"
#include "reportwindow.h"
#include "script/script.h"
#include "svmainwindow.h"
#include "warningmessage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QProgressDialog>
#include <QSettings>
#include <QTextDocument>
#include <QToolBar>

// Q_INIT_RESOURCE declares a function of the global namespace, so it has to be expanded in a free
// function outside any namespace.
static void initShellResources()
{
    Q_INIT_RESOURCE(shell);
}

// Only connects the autosave timer and does not start it. The first timeout can come only after
// initialise(), so writeAutosave(), pure virtual here, is not called before the derived object is
// complete.
SvUserInterface::SvUserInterface(const QStringList &arguments, SvMainWindow *mainWindow)
    : m_mainWindow(mainWindow), m_arguments(arguments)
{
    initShellResources();
    connect(&m_autosaveTimer, &QTimer::timeout, this, &SvUserInterface::autosave);
}

// The cast yields null both when there is no controller and when the controller is of another
// class, so callers have to check.
SvUserInterface *SvUserInterface::current()
{
    return qobject_cast<SvUserInterface *>(SvApplication::controller());
}

// The settings are saved first, because saveSettings() asks both windows for their state. A window
// that is already destroyed has left its QPointer null: it is skipped there, and deleting null
// does nothing.
SvUserInterface::~SvUserInterface()
{
    saveSettings();
    delete m_mainWindow;
    delete m_projectLoader;
    delete m_reportWindow;
    delete m_script;
}

// Must run after construction, not from the constructor: it ends in chooseStartupProject() and
// writeAutosave(), which the derived class supplies. It is meant for one call, as another would
// create a second set of actions under the same names.
void SvUserInterface::initialise()
{
    Model *model = Model::instance();
    connect(model->notifications(), &Notifications::notify, this, &SvUserInterface::displayNotice);

    m_projectLoader = new ProjectLoader(this);
    // QOverload picks the form that takes a string; the bare address of an overloaded member
    // function would be ambiguous.
    connect(m_projectLoader, &ProjectLoader::openProject, model, QOverload<const QString &>::of(&Model::openProject));
    connect(m_projectLoader, &ProjectLoader::saveProject, model, QOverload<const QString &>::of(&Model::saveProject));
    connect(m_projectLoader, &ProjectLoader::createProject, model, &Model::createProject);
    connect(model, &Model::saveFailed, m_projectLoader, &ProjectLoader::onSaveFailed);

    // The actions have to exist before setUp() below. createFileToolBar() and createZoomToolBar()
    // fetch them by object name, and findAction() returns null for one that is not created yet.
    connect(
        createAction(QStringLiteral("newProjectAction"), QStringLiteral("New Project"), QStringLiteral("document-new")),
        &QAction::triggered, m_projectLoader, &ProjectLoader::create);
    connect(createAction(QStringLiteral("openProjectAction"), QStringLiteral("Open Project"),
                         QStringLiteral("document-open")),
            &QAction::triggered, m_projectLoader, &ProjectLoader::open);
    connect(createAction(QStringLiteral("saveProjectAction"), QStringLiteral("Save Project"),
                         QStringLiteral("document-save")),
            &QAction::triggered, m_projectLoader, &ProjectLoader::save);
    connect(createAction(QStringLiteral("saveProjectAsAction"), QStringLiteral("Save Project As"),
                         QStringLiteral("document-save-as")),
            &QAction::triggered, m_projectLoader, &ProjectLoader::saveAs);
    connect(
        createAction(QStringLiteral("zoomAllAction"), QStringLiteral("Zoom to Fit"), QStringLiteral("zoom-fit-best")),
        &QAction::triggered, this, &SvUserInterface::zoomAll);
    connect(createAction(QStringLiteral("zoomInAction"), QStringLiteral("Zoom In"), QStringLiteral("zoom-in")),
            &QAction::triggered, this, &SvUserInterface::zoomIn);
    connect(createAction(QStringLiteral("zoomOutAction"), QStringLiteral("Zoom Out"), QStringLiteral("zoom-out")),
            &QAction::triggered, this, &SvUserInterface::zoomOut);
    QAction *removeLast = createAction(QStringLiteral("removeLastMeasurementAction"),
                                       QStringLiteral("Remove Last Measurement"), QString());
    // There is nothing to remove before a survey runs; onSurveyStart() enables the action and
    // onSurveyFinish() disables it again.
    removeLast->setEnabled(false);
    connect(removeLast, &QAction::triggered, model->survey(), &Survey::removeLastMeasurement);
    // The first entry spells out the pair type so that the braced list has one type to deduce; the
    // second entry is converted to it.
    for (const auto &[name, text] :
         {std::pair<QString, QString>{QStringLiteral("showCycleAction"), QStringLiteral("Show Cycle Numbers")},
          {QStringLiteral("showPathAction"), QStringLiteral("Show Path")}}) {
        QAction *action = createAction(name, text, QString());
        action->setCheckable(true);
        action->setChecked(true);
    }
    connect(createAction(QStringLiteral("generateReportAction"), QStringLiteral("Generate Report"),
                         QStringLiteral("document-print-preview")),
            &QAction::triggered, this, &SvUserInterface::generateReport);
    connect(createAction(QStringLiteral("exportDataAction"), QStringLiteral("Export Data"),
                         QStringLiteral("document-send")),
            &QAction::triggered, this, &SvUserInterface::exportData);
    // These two get no connection here; they are reached by object name through findAction().
    createAction(QStringLiteral("documentationAction"), QStringLiteral("Sitrova &Help..."), QString());
    createAction(QStringLiteral("aboutAction"), QStringLiteral("&About"), QString());
    QAction *devLoad = createAction(QStringLiteral("devLoadAction"), QStringLiteral("Dev Load"), QString());
    // The comma separates two key presses: first Ctrl+Alt+F5, then Ctrl+Shift+L. The application
    // context keeps the shortcut from being tied to the window that has the focus.
    devLoad->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+F5, Ctrl+Shift+L")));
    devLoad->setShortcutContext(Qt::ApplicationShortcut);
    connect(devLoad, &QAction::triggered, m_projectLoader, &ProjectLoader::open);
    QAction *devSave = createAction(QStringLiteral("devSaveAction"), QStringLiteral("Dev Save"), QString());
    devSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+F5, Ctrl+Shift+S")));
    devSave->setShortcutContext(Qt::ApplicationShortcut);
    connect(devSave, &QAction::triggered, m_projectLoader, &ProjectLoader::saveAs);
    QAction *scriptConsole =
        createAction(QStringLiteral("scriptConsoleAction"), QStringLiteral("Script &Console..."), QString());
    scriptConsole->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+F5, Ctrl+Shift+C")));
    scriptConsole->setShortcutContext(Qt::ApplicationShortcut);
    connect(scriptConsole, &QAction::triggered, this, &SvUserInterface::startScriptWindowListener);

    Survey *survey = model->survey();
    connect(survey, &Survey::started, this, &SvUserInterface::onSurveyStart);
    connect(survey, &Survey::finished, this, &SvUserInterface::onSurveyFinish);
    connect(survey, &Survey::measuring, this, &SvUserInterface::onMeasurementStart);
    connect(survey, &Survey::measured, this, &SvUserInterface::onMeasurementFinish);

    m_mainWindow->setUp();
    m_projectLoader->setDialogParent(m_mainWindow);
    new OpenProgress(model, m_mainWindow);
    // Has no parent, so the destructor deletes it. It is created before restoreSettings(), which
    // would otherwise skip it as null and leave its saved state unused.
    m_reportWindow = new ReportWindow;
    model->bannerNotification();
    model->startAgent();
    // Comes before show(), so that the main window appears with its restored state instead of
    // changing after it is visible.
    restoreSettings();
    m_mainWindow->show();
    m_mainWindow->afterShow();
    // Qt calls slots in the order of their connection: the new project's siteAdded() signal is
    // connected first, then the view zooms to fit.
    connect(model, &Model::projectChanged, this, &SvUserInterface::projectChanged);
    connect(model, &Model::projectChanged, findAction(QStringLiteral("zoomAllAction")), &QAction::trigger);
    // Follows the two connections above so that a projectChanged() raised by the choice reaches
    // them. The first autosave comes after it and so sees the chosen project.
    chooseStartupProject();
    autosave();
    m_autosaveTimer.start(m_autosaveInterval);
}

// The action becomes a direct child of the controller and carries its name as object name.
// findAction() relies on both, so a changed name has to be changed at every lookup, including the
// lists given to setActionsEnabled().
QAction *SvUserInterface::createAction(const QString &name, const QString &text, const QString &iconName)
{
    auto *action = iconName.isEmpty() ? new QAction(text, this) : new QAction(themeIcon(iconName), text, this);
    action->setObjectName(name);
    return action;
}

// Looks at direct children only, so an action of the same name deeper in the object tree is not
// found. Returns null when there is none.
QAction *SvUserInterface::findAction(const QString &objectName) const
{
    return findChild<QAction *>(objectName, Qt::FindDirectChildrenOnly);
}

QString SvUserInterface::defaultDirectory()
{
    // The user's own files, not the program's data folder (autosave copies, logs).
    if (m_defaultDirectory.isEmpty())
        m_defaultDirectory = documentsFolder();
    return m_defaultDirectory;
}

// The bar belongs to the window, but placing it there is left to the caller. The actions are
// shared, not copied: disabling one in setActionsEnabled() greys its button here too.
static QToolBar *createToolBar(QMainWindow *window, const QString &name, const QList<QAction *> &actions)
{
    auto *bar = new QToolBar(window);
    // QMainWindow::saveState() and restoreState() recognise a toolbar by its object name, so a
    // renamed bar loses its saved position.
    bar->setObjectName(name);
    bar->setIconSize(QSize(48, 48));
    bar->addActions(actions);
    return bar;
}

QToolBar *SvUserInterface::createFileToolBar(QMainWindow *window)
{
    return createToolBar(window, QStringLiteral("fileToolBar"),
                         {findAction(QStringLiteral("newProjectAction")),
                          findAction(QStringLiteral("openProjectAction")),
                          findAction(QStringLiteral("saveProjectAction"))});
}

QToolBar *SvUserInterface::createZoomToolBar(QMainWindow *window)
{
    return createToolBar(window, QStringLiteral("zoomToolBar"),
                         {findAction(QStringLiteral("zoomAllAction")), findAction(QStringLiteral("zoomInAction")),
                          findAction(QStringLiteral("zoomOutAction"))});
}

bool SvUserInterface::canClose()
{
    Project *project = Model::instance()->project();
    // The conditions run from cheap to costly, and maybeSave() is asked only for a project with
    // unsaved changes. With no project, or before initialise() has made the loader, closing is
    // allowed.
    if (project && project->isUnsaved() && m_projectLoader && !m_projectLoader->maybeSave())
        return false;
    return true;
}

// The same project may be announced more than once. The unique connection then keeps siteAdded()
// from running twice for one new site; it needs a member function as slot, since Qt cannot compare
// lambdas.
void SvUserInterface::projectChanged()
{
    if (Project *project = Model::instance()->project())
        connect(project, &Project::siteAdded, this, &SvUserInterface::siteAdded, Qt::UniqueConnection);
}

void SvUserInterface::siteAdded(Site *site)
{
    connect(site, &Site::areaAdded, this, &SvUserInterface::areaAdded, Qt::UniqueConnection);
}

void SvUserInterface::areaAdded(Area *) {}

void SvUserInterface::deviceAdded(DeviceBridge *) {}

void SvUserInterface::generateHeatVorn()
{
    Model::instance()->analysis()->regenerate();
}

void SvUserInterface::exportHeatVorn() {}

static const char noAssessmentAdvice[] =
    "Please either conduct an assessment or select an assessment on the Analysis page.";

void SvUserInterface::generateReport()
{
    Model *model = Model::instance();
    HeatVorn *heatVorn = model->analysis()->active();
    if (!heatVorn) {
        StrongWarning(QStringLiteral("GenerateReportNoHeatVorn"))
            << "Sitrova is unable to generate a report as no assessment is selected. " << noAssessmentAdvice;
        return;
    }
    // Override cursors are stacked, so this call needs exactly one restoreOverrideCursor(). A new
    // early return below this line would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The report reads every layer: a tree still computed in steps is finished first.
    heatVorn->finishGeneration();
    // A large assessment takes a while: the window goes on painting and a dialog shows how
    // far the report has come; nothing else can be done meanwhile.
    QProgressDialog progress(QStringLiteral("Generating the report..."), QString(), 0, 1, m_mainWindow);
    progress.setWindowTitle(QStringLiteral("Generate Report"));
    progress.setWindowModality(Qt::ApplicationModal);
    // A report that is finished within half a second shows no dialog at all.
    progress.setMinimumDuration(500);
    progress.setAutoClose(true);
    // The first setValue() starts the clock that the minimum duration is measured by.
    progress.setValue(0);
    const QMetaObject::Connection working =
        connect(model->report(), &Report::progressed, &progress, [&progress](int done, int total) {
            // The maximum goes first because the range starts as 0 to 1. At step 1 of 12, setting
            // the value first would reach the old maximum of 1, and the dialog would count as
            // complete and reset itself.
            progress.setMaximum(total);
            progress.setValue(done);
            // Lets the windows repaint during generate(). Clicks and keys are held back in the
            // queue, so no second report can be started from inside this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    QTextDocument *report = model->report()->generate(heatVorn, true);
    // The connection ends before reset(), so that no late step can move the dialog after it is
    // hidden.
    disconnect(working);
    progress.reset();
    if (m_reportWindow)
        m_reportWindow->setReport(report);
    QApplication::restoreOverrideCursor();
}

void SvUserInterface::exportData()
{
    Model *model = Model::instance();
    HeatVorn *heatVorn = model->analysis()->active();
    if (!heatVorn) {
        StrongWarning(QStringLiteral("ExportDataNoHeatVorn"))
            << "Sitrova is unable to export data as no assessment is selected. " << noAssessmentAdvice;
        return;
    }
    // The remembered folder may be gone, for example on a drive that is no longer mounted; the
    // dialog then starts in the default directory.
    const QString start = QFileInfo(m_exportPath).isDir() ? m_exportPath : defaultDirectory();
    const QString chosen = askSaveFileName(nullptr, QStringLiteral("Export data"), start,
                                           QStringLiteral("Sitrova Exported Data Files (*.odt *.csv)"));
    if (chosen.isEmpty())
        return;
    // Only the folder is remembered: "/data/out/ward.odt" leaves "/data/out", which saveSettings()
    // stores for the next run. A cancelled dialog has returned above and leaves the old folder in
    // place.
    m_exportPath = QFileInfo(chosen).absolutePath();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    heatVorn->finishGeneration();
    QString error;
    const bool written = exportAssessment(model->report(), heatVorn, exportBaseName(chosen), &error);
    QApplication::restoreOverrideCursor();
    // A failed export must not look like a finished one.
    if (!written)
        StrongError() << "Sitrova could not export the data.\n" << error;
}

// Both the timer and direct calls come through here to the derived class's writeAutosave(). It has
// to remain a slot of this name, since the crashing test run invokes it by the string "autosave"
// through the meta-object.
void SvUserInterface::autosave()
{
    writeAutosave();
}

void SvUserInterface::setActionsEnabled(const QStringList &names, bool enabled)
{
    for (const QString &name : names) {
        // A name without an action is passed over silently, so a misspelt one shows up only as an
        // action that never changes.
        if (QAction *action = findAction(name))
            action->setEnabled(enabled);
    }
}

// Stops the periodic timer for the length of the survey, so that no copy is written by it in the
// middle of a measurement. One copy is written now, and m_lastAutosave counts from it for
// onMeasurementFinish().
void SvUserInterface::onSurveyStart()
{
    setActionsEnabled({QStringLiteral("newProjectAction"), QStringLiteral("openProjectAction")}, false);
    setActionsEnabled({QStringLiteral("removeLastMeasurementAction")}, true);
    m_autosaveTimer.stop();
    autosave();
    m_lastAutosave.start();
}

// Saving and removing stay off while a measurement runs; onMeasurementFinish() turns the same
// three actions on again, so the two lists have to match.
void SvUserInterface::onMeasurementStart()
{
    setActionsEnabled({QStringLiteral("saveProjectAction"), QStringLiteral("saveProjectAsAction"),
                       QStringLiteral("removeLastMeasurementAction")},
                      false);
}

void SvUserInterface::onMeasurementFinish()
{
    setActionsEnabled({QStringLiteral("saveProjectAction"), QStringLiteral("saveProjectAsAction"),
                       QStringLiteral("removeLastMeasurementAction")},
                      true);
    // With the default 300000 ms and a measurement ending every 70 s, the ends at 70, 140, 210 and
    // 280 s write nothing and the one at 350 s does; the count then restarts. The clock is invalid
    // until the first onSurveyStart(), and elapsed() has no meaning before that.
    if (m_lastAutosave.isValid() && m_lastAutosave.elapsed() > m_autosaveInterval) {
        autosave();
        m_lastAutosave.start();
    }
}

void SvUserInterface::onSurveyFinish()
{
    // An assessment finished in the middle of a measurement hears no measured(): saving
    // comes back here too.
    setActionsEnabled({QStringLiteral("newProjectAction"), QStringLiteral("openProjectAction"),
                       QStringLiteral("saveProjectAction"), QStringLiteral("saveProjectAsAction")},
                      true);
    setActionsEnabled({QStringLiteral("removeLastMeasurementAction")}, false);
    // Saves the finished survey at once, then goes back to the periodic timer. An interval changed
    // by setAutosaveInterval() meanwhile takes effect with this start.
    autosave();
    m_autosaveTimer.start(m_autosaveInterval);
}

void SvUserInterface::startAutosave()
{
    autosave();
    m_autosaveTimer.start(m_autosaveInterval);
}

void SvUserInterface::stopAutosave()
{
    m_autosaveTimer.stop();
}

// Shows strong notices only, and does not return until the box is answered.
void SvUserInterface::displayNotice(const Notice &notice)
{
    if (!notice.isStrong())
        return;
    const QString id = notice.category();
    // The category is the settings group: "ExportDataNoHeatVorn" gives
    // "ExportDataNoHeatVorn/displayAgain". A missing entry reads as true, so a notice is shown
    // until the user has declined it.
    const QString key = id + QStringLiteral("/displayAgain");
    // Without a category, unrelated notices would all share the key "/displayAgain", and declining
    // one would silence the others.
    const bool remembered = !id.isEmpty() && notice.isOnce();
    if (remembered && !QSettings().value(key, true).toBool())
        return;
    // Over the modal dialog that raised it, if any: a box of the main window would
    // lift the main window over that dialog until the box is answered.
    QWidget *modal = QApplication::activeModalWidget();
    WarningMessage dialog(modal ? modal : m_mainWindow.data());
    dialog.setMessage(notice.message());
    dialog.setShowAgainVisible(notice.isOnce());
    dialog.exec();
    if (remembered)
        QSettings().setValue(key, dialog.showAgain());
}

Script *SvUserInterface::script() const
{
    return m_script;
}

void SvUserInterface::startScriptWindowListener()
{
    // The engine is made once and reused, so later calls only show its console again. It has no
    // parent; the destructor deletes it.
    if (!m_script)
        m_script = new Script;
    m_script->showWindowListener();
}

// Also called by the destructor, when either window may already be gone; the paths are written in
// any case.
void SvUserInterface::saveSettings()
{
    if (m_reportWindow)
        m_reportWindow->saveSettings();
    if (m_mainWindow)
        m_mainWindow->saveSettings();
    QSettings settings;
    settings.setValue(QStringLiteral("UserInterface/importPath"), m_importPath);
    settings.setValue(QStringLiteral("UserInterface/exportPath"), m_exportPath);
}

void SvUserInterface::restoreSettings()
{
    if (m_mainWindow)
        m_mainWindow->restoreSettings();
    if (m_reportWindow)
        m_reportWindow->restoreSettings();
    QSettings settings;
    // The fallback applies only while the key has never been written; saveSettings() writes both
    // paths each time.
    m_importPath = settings.value(QStringLiteral("UserInterface/importPath"), QDir::homePath()).toString();
    // The export dialog starts where the last export went.
    m_exportPath = settings.value(QStringLiteral("UserInterface/exportPath"), defaultDirectory()).toString();
}
