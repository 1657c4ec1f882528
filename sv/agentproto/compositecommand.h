#pragma once

#include "command.h"

// What the parallel and the sequential command share: owned children, index
// hand-down, reset and abort of every child, and their reports.
class CompositeCommand : public Command
{
    Q_OBJECT

public:
    explicit CompositeCommand(QObject *parent = nullptr);

    CommandList children() const { return m_children; }
    void setIndex(int index) override;

public slots:
    void append(Command *command);
    void prepend(Command *command);
    void append(const CommandList &list);
    void clear();

protected slots:
    // A child has finished.
    virtual void nextCommand() = 0;

protected:
    void onReset() override;
    void onAbort() override;
    // Forgets the working list of the current run.
    virtual void clearRun() = 0;

    CommandList m_children;

private:
    void adopt(Command *command);
};
