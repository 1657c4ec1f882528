/*
 * Assembles the main window and switches between its pages. Each Mode pairs an action, handled by
 * the selector, with a window in the central stack; a change announced by the selector arrives in
 * modeChanged(), which shows that window and hides or restores the docks. setUp() builds all this
 * and needs the current SvUserInterface and the Model to exist, while afterShow() opens the first
 * page. The free functions before the class find and open the help pages.
 */
#include "mainwindow.h"

#include "app/model.h"
#include "app/survey.h"
#include "base/notice.h"
#include "base/trace.h"
#include "document/project.h"
#include "mainmenu.h"
#include "modeselector.h"
#include "noticemodel.h"
#include "noticewidget.h"
#include "pagekit/mode.h"
#include "pagekit/modewindow.h"
#include "pages/advanced/advancedmode.h"
#include "pages/advanced/advancedwindow.h"
#include "pages/advanced/deviceconfigwidget.h"
#include "pages/analysis/analysismode.h"
#include "pages/devices/devicemode.h"
#include "pages/devices/hotspotconfigwidget.h"
#include "pages/ecosystemtypes/ecosystemwidget.h"
#include "pages/report/reportmode.h"
#include "pages/results/resultsmodel.h"
#include "pages/site/projectmode.h"
#include "pages/slas/signalwidget.h"
#include "pages/slas/trafficwidget.h"
#include "pages/survey/surveymode.h"
#include "svuserinterface.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QSettings>
#include <QStackedWidget>
#include <QUrl>

static int traceLevel = 1;

// Looks beside the program first, then, for the known build and install folder names, higher up.
// For "/opt/s/release" the candidates are "/opt/s/release/help/index.html" and
// "/opt/help/index.html"; for "/opt/s/bin-x86-linux" the second is "/opt/s/help/index.html".
QString helpFilePath(const QString &programDir)
{
    const QString help = QStringLiteral("help/index.html");
    QDir dir(programDir);
    QStringList candidates{dir.absoluteFilePath(help)};
    const QString name = dir.dirName();
    if (name == QLatin1String("debug") || name == QLatin1String("release"))
        candidates << QDir(dir.absoluteFilePath(QStringLiteral("../.."))).absoluteFilePath(help);
    if (name == QLatin1String("bin-x86-win32") || name == QLatin1String("bin-x86-linux"))
        candidates << QDir(dir.absoluteFilePath(QStringLiteral(".."))).absoluteFilePath(help);
    // Without a match the relative path is returned, so callers have to resolve it themselves.
    // With several matches the last one wins, as the loop does not stop at the first.
    QString chosen = help;
    for (const QString &candidate : qAsConst(candidates)) {
        if (QFileInfo::exists(candidate))
            chosen = QDir::cleanPath(candidate);
    }
    return chosen;
}

void openHelp(const QString &programDir)
{
    // An absolute path passes through unchanged; the relative fallback becomes a full path under
    // the program folder, which the error message can then name.
    const QString file = QDir(programDir).absoluteFilePath(helpFilePath(programDir));
    const QUrl url = QUrl::fromLocalFile(file);
    SV_TRACE_DEBUG << "opening help from" << url;
    if (!QFileInfo::exists(file) || !QDesktopServices::openUrl(url))
        StrongError() << "Sitrova could not open its help, " << QDir::toNativeSeparators(file)
                      << ". Open that file in a web browser.";
}

MainWindow::MainWindow() : m_modeSelector(new ModeSelector), m_stack(new QStackedWidget) {}

MainWindow::~MainWindow()
{
    // The selector gets no parent in this class, so it is deleted by hand; the stack becomes a
    // child through setCentralWidget().
    delete m_modeSelector;
}

// Returning no menu turns off Qt's context menu for showing and hiding toolbars and docks.
QMenu *MainWindow::createPopupMenu()
{
    return nullptr;
}

void MainWindow::setUp()
{
    SvUserInterface *ui = SvUserInterface::current();
    Model *model = Model::instance();
    setMinimumSize(640, 480);
    resize(800, 600);
    setCentralWidget(m_stack);

    auto *menu = new MainMenu(this);
    connect(menu, &MainMenu::documentation, this, &MainWindow::onDocumentation);
    connect(menu, &MainMenu::about, this, &MainWindow::onAbout);
    setMenuBar(menu);

    auto *dock = new QDockWidget(QStringLiteral("Notifications"), this);
    // saveState() and restoreState() recognise a dock by its object name, so changing it loses the
    // saved position.
    dock->setObjectName(QStringLiteral("notifications"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto *notices = new NoticeModel(model->notifications());
    notices->setParent(dock);
    dock->setWidget(new NoticeWidget(notices, dock));
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    m_docks.append(dock);

    // Connected before the modes are added, so that no change raised while adding them is missed.
    connect(m_modeSelector, &ModeSelector::modeChanged, this, &MainWindow::modeChanged);
    addMode(new ProjectMode);
    addMode(new DeviceMode);
    // The menu is found by the object name that MainMenu gave it; the two names have to stay in
    // step.
    addMode(new SurveyMode(menu->findChild<QMenu *>(QStringLiteral("assessmentMenu"))));
    // The Analysis and Report pages list the same assessments with one selection.
    auto *results = new ResultsModel(this);
    auto *resultSelection = new QItemSelectionModel(results, this);
    addMode(new AnalysisMode(menu->findChild<QMenu *>(QStringLiteral("analysisMenu")), results, resultSelection));
    addMode(new ReportMode(results, resultSelection));
    auto *advancedMode = new AdvancedMode;
    // The cast is unchecked and relies on AdvancedMode having made an AdvancedWindow.
    auto *advanced = static_cast<AdvancedWindow *>(advancedMode->window);
    advanced->setPage(AdvancedWindow::ApplicationSlaPage, new TrafficWidget);
    advanced->setPage(AdvancedWindow::SignalSlaPage, new SignalWidget);
    advanced->setPage(AdvancedWindow::EcosystemPage, new EcosystemWidget);
    advanced->setPage(AdvancedWindow::DeviceConfigurationPage, new DeviceConfigWidget);
    advanced->setPage(AdvancedWindow::HotspotConfigurationPage, new HotspotConfigWidget);
    addMode(advancedMode);

    addToolBar(Qt::TopToolBarArea, ui->createFileToolBar(this));
    addToolBar(Qt::TopToolBarArea, m_modeSelector->toolBar());
    addToolBar(Qt::TopToolBarArea, ui->createZoomToolBar(this));
    // Actions added to the window itself respond to their shortcuts even when they sit in no
    // visible menu or toolbar.
    addAction(ui->findAction(QStringLiteral("devLoadAction")));
    addAction(ui->findAction(QStringLiteral("devSaveAction")));
    addAction(ui->findAction(QStringLiteral("scriptConsoleAction")));

    connect(model, &Model::projectChanged, this, &MainWindow::projectChanged);
    // Pages cannot be changed during a measurement. Either measured or finished lifts the block.
    connect(model->survey(), &Survey::measuring, m_modeSelector, &ModeSelector::disallowModeChanges);
    connect(model->survey(), &Survey::measured, m_modeSelector, &ModeSelector::allowModeChanges);
    connect(model->survey(), &Survey::finished, m_modeSelector, &ModeSelector::allowModeChanges);
}

void MainWindow::addMode(Mode *mode)
{
    mode->action->setParent(this);
    m_modeSelector->addMode(mode);
    // The stack takes ownership of the page's window, and modeChanged() can only show windows that
    // were added to it.
    m_stack->addWidget(mode->window);
}

void MainWindow::afterShow()
{
    const QList<Mode *> modes = m_modeSelector->modes();
    // Triggering the action takes the same path as a user's click, so the selector and the stack
    // stay in step.
    if (!modes.isEmpty())
        modes.first()->action->trigger();
}

void MainWindow::modeChanged(Mode *mode)
{
    m_stack->setCurrentWidget(mode->window);
    // Docks hidden here are remembered and shown again on the next page that allows them. Moving
    // between two pages that hide docks lists a dock twice, which does no harm, since showing it
    // again changes nothing.
    if (mode->hidesDocks) {
        for (QDockWidget *dock : qAsConst(m_docks)) {
            dock->hide();
            m_hiddenDocks.append(dock);
        }
    } else {
        for (QDockWidget *dock : qAsConst(m_hiddenDocks))
            dock->show();
        m_hiddenDocks.clear();
    }
}

void MainWindow::projectChanged()
{
    // Without a project the window keeps its last file path. Only the last suffix is cut:
    // "site.a.svProject" gives "site.a".
    if (Project *project = Model::instance()->project())
        setWindowFilePath(QFileInfo(project->fileName()).completeBaseName());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    SvUserInterface *ui = SvUserInterface::current();
    // With no user interface object left there is nobody to ask, and the window closes.
    if (!ui || ui->canClose())
        event->accept();
    else
        event->ignore();
}

void MainWindow::onDocumentation()
{
    openHelp(QCoreApplication::applicationDirPath());
}

void MainWindow::onAbout()
{
    // The text is rich text, so the version is escaped to keep characters such as "<" from being
    // read as markup.
    QMessageBox::about(
        this, QStringLiteral("About Sitrova"),
        QStringLiteral("<h3>Sitrova</h3><h4>Version %1</h4>"
                       "<p>Sitrova assesses WiFi sites: it measures what clients get at each place of a "
                       "floor and shows whether the site meets its service levels.</p>"
                       "<p>Copyright Norvane. All rights reserved.</p>"
                       "<p>Sitrova is licensed to its user under the terms of the Norvane licence agreement. "
                       "It uses the Qt toolkit under the GNU Lesser General Public License version 3.</p>")
            .arg(Model::instance()->version().toHtmlEscaped()));
}

void MainWindow::saveSettings() const
{
    QSettings settings;
    // The 0 is a version number for the layout and has to equal the one in restoreSettings(), or
    // the saved state is rejected.
    settings.setValue(QStringLiteral("MainWindow/state"), saveState(0));
    settings.setValue(QStringLiteral("MainWindow/geometry"), saveGeometry());
    if (auto *notices = findChild<NoticeWidget *>(QStringLiteral("noticeView")))
        notices->saveSettings();
}

// Call after setUp(), because restoreState() can only place docks and toolbars that already exist.
// On a first run the values are empty, both restore calls fail, and the layout from setUp()
// remains.
void MainWindow::restoreSettings()
{
    QSettings settings;
    restoreState(settings.value(QStringLiteral("MainWindow/state")).toByteArray(), 0);
    restoreGeometry(settings.value(QStringLiteral("MainWindow/geometry")).toByteArray());
    if (auto *notices = findChild<NoticeWidget *>(QStringLiteral("noticeView")))
        notices->restoreSettings();
}
