#pragma once

#include "compositecommand.h"

// Runs its children one after another. A child that times out, fails or is
// aborted does not stop the sequence; the owner of each child judges its result.
class SequentialCommand : public CompositeCommand
{
    Q_OBJECT

public:
    explicit SequentialCommand(QObject *parent = nullptr);

protected slots:
    void nextCommand() override;

protected:
    void onExecute() override;
    void clearRun() override;

private:
    void runNext();

    CommandList m_pending;
};
