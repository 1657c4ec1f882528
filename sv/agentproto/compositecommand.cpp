/*
 * Keeps the child list of a composite command and passes index, reset and abort down to each
 * child. An added child is owned here; its updates are re-emitted, and its end calls
 * nextCommand(), where a subclass decides what follows.
 */
#include "compositecommand.h"

CompositeCommand::CompositeCommand(QObject *parent)
    : Command(parent)
{
}

void CompositeCommand::setIndex(int index)
{
    Command::setIndex(index);
    for (Command *child : qAsConst(m_children))
        child->setIndex(index);
}

void CompositeCommand::adopt(Command *command)
{
    command->setParent(this);
    connect(command, &Command::update, this, &Command::update);
    connect(command, &Command::finished, this, &CompositeCommand::nextCommand);
}

void CompositeCommand::append(Command *command)
{
    if (!command)
        return;
    adopt(command);
    m_children.append(command);
}

void CompositeCommand::prepend(Command *command)
{
    if (!command)
        return;
    adopt(command);
    m_children.prepend(command);
}

void CompositeCommand::append(const CommandList &list)
{
    for (Command *command : list)
        append(command);
}

void CompositeCommand::clear()
{
    // The lists are emptied before the children are deleted, so that no pointer to a destroyed
    // command stays behind.
    const CommandList children = m_children;
    m_children.clear();
    clearRun();
    qDeleteAll(children);
}

void CompositeCommand::onReset()
{
    for (Command *child : qAsConst(m_children))
        child->reset();
}

void CompositeCommand::onAbort()
{
    // This command is already in Abort when the children's finished() signals reach nextCommand();
    // children that are not Active refuse with a warning.
    for (Command *child : qAsConst(m_children))
        child->abort();
}
