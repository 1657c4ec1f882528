#pragma once

#include <QObject>

// Keeper of the heat-map layers of every assessment; a child of the model root.
class Analysis : public QObject
{
    Q_OBJECT
public:
    explicit Analysis(QObject *parent = nullptr);
};
