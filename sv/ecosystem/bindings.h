#pragma once

#include "variable.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

// The table of named variables that the two machines of a device pair share; each
// machine holds a strong reference, and the last one to end deletes it.
class Bindings : public QObject
{
    Q_OBJECT
public:
    Bindings();

    // The variable of that name, created without a value when there is none.
    Variable *variable(const QString &name);
    QVariant value(const QString &name) { return variable(name)->value(); }
    void setValue(const QString &name, const QVariant &value) { variable(name)->setValue(value); }
    // The name leaves the table: the next variable(name) is a fresh one without a
    // value, and whoever still listens to the old one is not woken by it.
    void remove(const QString &name);

    // The machines that share the table; the last one to end gives back the pair's
    // flow numbers.
    void addHolder() { ++m_holders; }
    int dropHolder() { return --m_holders; }

private:
    int m_holders = 0;
    QHash<QString, Variable *> m_table;
};
