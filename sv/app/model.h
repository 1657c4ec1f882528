#pragma once

#include "base/noticelogger.h"
#include "devicebridge.h"
#include "document/project.h"
#include "document/projectholder.h"
#include "internal.h"
#include "repobridge.h"
#include "report/analysis.h"
#include "survey.h"
#include "worker.h"

#include <QObject>
#include <QString>

class Analysis;
class Defaults;
class NoticeLogger;
class Notifications;
class RepoBridge;
class Report;
class Runner;
class Survey;

// The single root of the main program's data and services, built once in main
// before the main window and deleted last. Its constructor sets the application's
// identity, creates this run's data and log folders, opens the debug log and creates
// the GUI thread's services in a fixed order, among them Internal, which starts the
// worker thread and waits for it. The current project and its slots come from
// ProjectHolder.
class Model : public ProjectHolder
{
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString copyright READ copyright CONSTANT)
    Q_PROPERTY(Internal *internal READ internal CONSTANT)
    Q_PROPERTY(Worker *worker READ worker CONSTANT)
    Q_PROPERTY(DeviceBridgeList devices READ devices)
    // What scripts reach through the model root.
    Q_PROPERTY(Project *project READ project NOTIFY projectChanged)
    Q_PROPERTY(Survey *survey READ survey CONSTANT)
    Q_PROPERTY(Notifications *notifications READ notifications CONSTANT)
    Q_PROPERTY(NoticeLogger *noticeLogger READ noticeLogger CONSTANT)
    Q_PROPERTY(Analysis *analysis READ analysis CONSTANT)
    Q_PROPERTY(RepoBridge *repoBridge READ repoBridge CONSTANT)

public:
    // The process's model, set at the start of construction and cleared at the end of
    // destruction.
    static Model *instance();

    Model(const QString &applicationName, QObject *parent = nullptr);
    ~Model() override;

    QString version() const;
    QString copyright() const;

    Notifications *notifications() const { return m_notifications; }
    NoticeLogger *noticeLogger() const { return m_noticeLogger; }
    Internal *internal() const { return m_internal; }
    Worker *worker() const;
    Defaults *defaults() const { return m_defaults; }
    Survey *survey() const { return m_survey; }
    Analysis *analysis() const { return m_analysis; }
    Report *report() const { return m_report; }
    Runner *runner() const { return m_runner; }
    RepoBridge *repoBridge() const { return m_repoBridge; }
    // The current project's device records; none without a project.
    DeviceBridgeList devices() const;

public slots:
    // reserve(), respectively release(), on each of the current project's devices in
    // list order.
    void reserveAllDevices();
    void releaseAllDevices();
    void scanDevices();
    void startAgent();
    void restartAgent(const QString &repoAddr, const QString &repoPort);
    void restartAgent(const QString &repoAddr);
    void restartAgent();
    void bannerNotification();

protected:
    // The survey works on the new project's first area of its first site and on its
    // first configuration, or on none.
    void projectInstalled(Project *project) override;
    // Not while an assessment runs: its record lives in the current project.
    bool mayReplaceProject() const override;

private slots:
    // The worker's periodic refresh, handed over with the aliases it must leave out.
    void refreshDevices(const QStringList &excluded);

private:
    Notifications *m_notifications = nullptr;
    Internal *m_internal = nullptr;
    Defaults *m_defaults = nullptr;
    Survey *m_survey = nullptr;
    Analysis *m_analysis = nullptr;
    Report *m_report = nullptr;
    NoticeLogger *m_noticeLogger = nullptr;
    Runner *m_runner = nullptr;
    RepoBridge *m_repoBridge = nullptr;
};

// The program's model: the application "Sitrova".
class SvModel : public Model
{
    Q_OBJECT
public:
    explicit SvModel(QObject *parent = nullptr);
};
