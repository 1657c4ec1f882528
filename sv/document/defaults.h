#pragma once

#include "grid.h"

#include <QObject>

// Program-wide defaults owned by the model root: the default drawing of an area.
class Defaults : public QObject
{
    Q_OBJECT
public:
    explicit Defaults(QObject *parent = nullptr);

    // An independent copy of the 800 x 600 default grid.
    QImage grid() const { return m_grid; }

private:
    Grid m_grid;
};
