#pragma once

#include <QObject>

// The assessment report generator; a child of the model root.
class Report : public QObject
{
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
};
