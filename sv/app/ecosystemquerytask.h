#pragma once

#include "agentproto/command.h"
#include "ecosystem/ecosystem.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

// What the two ecosystem tasks of an assessment share: each cycle they ask the
// ecosystem controller once and wait for one answer per running WiFi device, at
// most 60000 ms. Answers carry the serial of the query they answer; a late answer
// to an earlier query is never counted.
class EcosystemQueryTask : public Command
{
    Q_OBJECT
public:
    static constexpr int QueryTimeout = 60000;

    Ecosystem *ecosystem() const { return m_ecosystem; }
    void setEcosystem(Ecosystem *ecosystem) { m_ecosystem = ecosystem; }
    int pendingAnswers() const { return m_pendingAnswers; }
    // For tests: a shorter wait.
    void setQueryTimeout(int ms) { m_queryTimeout = ms; }

protected:
    EcosystemQueryTask(const QString &failureNotice, QObject *parent);

    void onExecute() override;
    // Connects the controller's answer signal to this task.
    virtual QMetaObject::Connection connectAnswers() = 0;
    virtual void ask() = 0;
    // True when the answer belongs to the query in flight; counts it.
    bool takeAnswer(quint32 serial);
    // Counts down; completes after the last answer.
    void answered();

private slots:
    void onQueryTimeout();

private:
    void disconnectAll();

    QString m_failureNotice;
    QPointer<Ecosystem> m_ecosystem;
    int m_pendingAnswers = 0;
    quint32 m_serial = 0;
    int m_queryTimeout = QueryTimeout;
    QTimer m_queryTimer;
    QMetaObject::Connection m_answers;
};
