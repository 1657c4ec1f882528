#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A script in place of daskel: every run records its process id, where its standard
// output and error go and its arguments, then does what the test planned for it. Runs with
// "-u" (sign-off runs) end at once unless told to hang.
class StandInDaskel
{
public:
    enum Behaviour { Stay, Exit, Crash };

    struct Run
    {
        qint64 pid = 0;
        QString standardOutput;
        QString standardError;
        QStringList arguments;
        bool isSignOff() const { return arguments.contains(QStringLiteral("-u")); }
    };

    // Writes the script as "daskel" into `folder`; every start stays.
    explicit StandInDaskel(const QString &folder);

    // The n-th normal start behaves as plan[n-1]; starts past the plan as its last entry.
    void setPlan(const QList<Behaviour> &plan);
    void setSignOffHangs(bool hangs);

    QString folder() const { return m_folder; }
    QList<Run> runs() const;
    QList<Run> starts() const;   // the normal runs
    QList<Run> signOffs() const; // the "-u" runs
    // Waits until `count` runs have recorded themselves (a run records itself after
    // its process has started).
    bool waitForRuns(int count) const;

private:
    QString m_folder;
};

// Whether a process runs (a zombie counts as ended).
bool processRuns(qint64 pid);
