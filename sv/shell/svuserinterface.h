#pragma once

#include "base/notice.h"
#include "pagekit/pagecontroller.h"
#include "projectloader.h"
#include "reportwindow.h"
#include "svmainwindow.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class Area;
class DeviceBridge;
class QAction;
class QMainWindow;
class QToolBar;
class Script;
class Site;

// Ties the GUI to the model root: owns the main window, the project dialogs and the
// report window, holds the program-wide actions, shows the notices that need a
// dialog, keeps an autosave copy of the project and saves the window settings.
class SvUserInterface : public PageController
{
    Q_OBJECT
public:
    // Takes the window; the arguments are the command line, program path first.
    SvUserInterface(const QStringList &arguments, SvMainWindow *mainWindow);
    ~SvUserInterface() override;

    // The controller of the running application, or none.
    static SvUserInterface *current();

    void initialise() override;

    SvMainWindow *mainWindow() const override { return m_mainWindow; }
    QStringList arguments() const { return m_arguments; }
    ProjectLoader *projectLoader() const { return m_projectLoader; }
    ReportWindow *reportWindow() const { return m_reportWindow; }
    QAction *findAction(const QString &objectName) const override;
    // Where file dialogs start before a folder of their kind was used: the user's
    // documents folder, or home when there is none.
    QString defaultDirectory() override;
    QToolBar *createFileToolBar(QMainWindow *window);
    QToolBar *createZoomToolBar(QMainWindow *window);
    // False when the project has unsaved changes and the engineer keeps it open.
    bool canClose();

    // The wait between periodic autosaves and between autosaves during an
    // assessment (300000 ms).
    int autosaveInterval() const { return m_autosaveInterval; }
    void setAutosaveInterval(int ms) { m_autosaveInterval = ms; }
    bool isAutosaveTimerActive() const { return m_autosaveTimer.isActive(); }
    // None before the console was first asked for.
    Script *script() const;

public slots:
    void projectChanged();
    void siteAdded(Site *site);
    void areaAdded(Area *area);
    void deviceAdded(DeviceBridge *device);
    void generateHeatVorn();
    void exportHeatVorn();
    // The full report of the assessment active on the Analysis page, in the report window.
    void generateReport();
    // The active assessment's maps with their captions (".odt") and values (".csv")
    // under one base name the engineer chooses.
    void exportData();
    void saveSettings();
    void restoreSettings();
    void displayNotice(const Notice &notice);
    // Creates the script engine on first use and shows its console.
    void startScriptWindowListener();

protected slots:
    void autosave();

protected:
    virtual void writeAutosave() = 0;
    virtual void chooseStartupProject() = 0;

private slots:
    void onSurveyStart();
    void onSurveyFinish();
    void onMeasurementStart();
    void onMeasurementFinish();
    void startAutosave();
    void stopAutosave();

private:
    // The icon is the desktop theme's of that standard name, or none.
    QAction *createAction(const QString &name, const QString &text, const QString &iconName);
    void setActionsEnabled(const QStringList &names, bool enabled);

    QPointer<SvMainWindow> m_mainWindow;
    QStringList m_arguments;
    QPointer<ProjectLoader> m_projectLoader;
    QPointer<ReportWindow> m_reportWindow;
    QPointer<Script> m_script;
    QString m_importPath;
    QString m_exportPath;
    QString m_defaultDirectory;
    QTimer m_autosaveTimer;
    QElapsedTimer m_lastAutosave;
    int m_autosaveInterval = 300000;
};
