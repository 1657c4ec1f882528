#include "parallelcommand.h"

ParallelCommand::ParallelCommand(QObject *parent)
    : CompositeCommand(parent)
{
}

void ParallelCommand::onExecute()
{
    m_finished.clear();
    if (m_children.isEmpty()) {
        setComplete();
        return;
    }
    const CommandList children = m_children;
    for (Command *child : children) {
        child->reset();
        child->execute();
    }
}

void ParallelCommand::nextCommand()
{
    m_finished.append(qobject_cast<Command *>(sender()));
    if (isActive() && m_finished.size() == m_children.size())
        setComplete();
}

void ParallelCommand::clearRun()
{
    m_finished.clear();
}
