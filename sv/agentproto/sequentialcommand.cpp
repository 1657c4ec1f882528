/*
 * Works through a copy of the child list, so a run leaves m_children intact; nextCommand() starts
 * the next child only while the sequence is Active, and an empty queue completes it.
 */
#include "sequentialcommand.h"

SequentialCommand::SequentialCommand(QObject *parent)
    : CompositeCommand(parent)
{
}

void SequentialCommand::onExecute()
{
    m_pending = m_children;
    runNext();
}

void SequentialCommand::nextCommand()
{
    if (isActive())
        runNext();
}

void SequentialCommand::runNext()
{
    if (m_pending.isEmpty()) {
        setComplete();
        return;
    }
    Command *child = m_pending.takeFirst();
    child->reset();
    child->execute();
}

void SequentialCommand::clearRun()
{
    m_pending.clear();
}
