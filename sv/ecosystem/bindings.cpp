/*
 * Hands out variables by name, creating each on first request, and forgets a name without deleting
 * its variable.
 */
#include "bindings.h"

Bindings::Bindings() : QObject(nullptr)
{
    setObjectName(QStringLiteral("bindings"));
}

Variable *Bindings::variable(const QString &name)
{
    Variable *&entry = m_table[name];
    if (!entry)
        entry = new Variable(name, this);
    return entry;
}

void Bindings::remove(const QString &name)
{
    m_table.remove(name);
}
