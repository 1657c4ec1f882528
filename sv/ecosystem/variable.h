#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// One named value that the two machines of a device pair share. Storing a valid
// value wakes every state waiting for it; storing an invalid one wakes nobody.
class Variable : public QObject
{
    Q_OBJECT
public:
    Variable(const QString &name, QObject *parent);

    QString name() const { return objectName(); }
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);

signals:
    void changed();

private:
    QVariant m_value;
};
