#pragma once

#include "compositecommand.h"

// Runs every child at once and completes when each has finished, whatever
// their end states.
class ParallelCommand : public CompositeCommand
{
    Q_OBJECT

public:
    explicit ParallelCommand(QObject *parent = nullptr);

protected slots:
    void nextCommand() override;

protected:
    void onExecute() override;
    void clearRun() override;

private:
    int m_finishedCount = 0;
};
