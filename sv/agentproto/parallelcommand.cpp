/*
 * Starts all children in one pass and counts their ends until the count equals the number of
 * children.
 */
#include "parallelcommand.h"

ParallelCommand::ParallelCommand(QObject *parent)
    : CompositeCommand(parent)
{
}

void ParallelCommand::onExecute()
{
    // Zeroed before any child starts, because a child may finish inside execute().
    m_finishedCount = 0;
    if (m_children.isEmpty()) {
        setComplete();
        return;
    }
    // The loop runs over a copy, so changes to the list cannot disturb it.
    const CommandList children = m_children;
    for (Command *child : children) {
        child->reset();
        child->execute();
    }
}

void ParallelCommand::nextCommand()
{
    ++m_finishedCount;
    if (isActive() && m_finishedCount == m_children.size())
        setComplete();
}

void ParallelCommand::clearRun()
{
    m_finishedCount = 0;
}
