#pragma once

#include <QLineEdit>

// The name field of a network profile: what the engineer types is checked against
// the other profiles' names; a taken name turns red and is reported invalid.
class NetworkNameLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NetworkNameLineEdit(const QString &initialName, QWidget *parent = nullptr);

signals:
    void nameValidityChanged(bool valid);

private slots:
    void validateName(const QString &potential);

private:
    QString m_initialName;
};
