/*
 * Stores the value before signalling, so directly connected slots already read the new one.
 */
#include "variable.h"

Variable::Variable(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

void Variable::setValue(const QVariant &value)
{
    m_value = value;
    if (m_value.isValid())
        emit changed();
}
