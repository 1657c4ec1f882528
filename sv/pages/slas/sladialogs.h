#pragma once

#include <QDialog>
#include <QList>
#include "document/signalsla.h"

#include <QPointer>

class Result;
class SignalModel;
class SignalView;
class TrafficSla;
class TrafficSlaModel;
class TrafficSlaView;

// An assessment's own application SLAs, edited on copies: "&OK" puts the copies in
// the assessment's configuration, "&Cancel" leaves it as it was.
class TrafficSlaDialog : public QDialog
{
    Q_OBJECT
public:
    TrafficSlaDialog(Result *result, QWidget *parent = nullptr);
    ~TrafficSlaDialog() override;

    TrafficSlaView *view() const { return m_view; }

private slots:
    void saveTrafficSla();
    void revertTrafficSla();

private:
    QPointer<Result> m_result;
    TrafficSlaModel *m_model;
    TrafficSlaView *m_view;
    QList<TrafficSla *> m_copies;
};

// An assessment's own RF signal SLA, edited on a copy.
class SignalDialog : public QDialog
{
    Q_OBJECT
public:
    SignalDialog(Result *result, QWidget *parent = nullptr);
    ~SignalDialog() override;

    SignalView *view() const { return m_view; }

private slots:
    void saveSignalSla();
    void revertSignalSla();

private:
    QPointer<Result> m_result;
    SignalModel *m_model;
    SignalView *m_view;
    QPointer<SignalSla> m_copy;
};
