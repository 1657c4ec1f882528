#pragma once

#include "surveystart.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>

class Command;
class Manager;

// The worker thread's half of a running assessment. On start it installs one command
// tree for the whole assessment, checks that the agents and the computer can carry it
// and warns about what will be left out; each measure runs the tree once; finish drops
// it and detaches the agents left without interfaces. The GUI thread's Survey reaches
// it through queued connections only.
class Surveyor : public QObject
{
    Q_OBJECT
public:
    // Builds the tree of one assessment (the survey plan or the simulated data); may
    // give none.
    using PlanBuilder = std::function<Command *(const SurveyStart &start, Surveyor *surveyor)>;

    explicit Surveyor(QObject *parent = nullptr);

    void setManager(Manager *manager) { m_manager = manager; }
    void setPlanBuilder(const PlanBuilder &builder) { m_planBuilder = builder; }
    Manager *manager() const { return m_manager; }
    Command *root() const { return m_root; }

    // True when the computer has an IPv4 address that is up and not 127.0.0.1;
    // otherwise posts the network notice.
    static bool testSvConnection();
    // The same on the given addresses of the interfaces that are up.
    static bool testSvConnection(const QList<QHostAddress> &upAddresses);

signals:
    void started(bool success);
    void measured();
    void finished();

public slots:
    void start(const SurveyStart &start);
    void measure(int index);
    void onDeviceDestroyed();
    void cancelMeasurement();
    void finish();

private slots:
    void onFinished();

private:
    void setRoot(Command *root);
    // The checks after the tree is built; false when the start fails.
    bool checkStart(const SurveyStart &start);

    Manager *m_manager = nullptr;
    PlanBuilder m_planBuilder;
    Command *m_root = nullptr;
};
