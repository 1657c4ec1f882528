#pragma once

#include "base/namecounter.h"

#include <QList>
#include <QObject>

class Area;
class Project;
class QDomElement;

using AreaList = QList<Area *>;

// One site of a project: a building or ward with its floor areas.
class Site : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Project *project READ project)
    Q_PROPERTY(AreaList areas READ areas)

public:
    explicit Site(QObject *parent = nullptr);

    Project *project() const;
    // The areas in the order they were made.
    AreaList areas() const;

signals:
    void changed();
    void areaAdded(Area *area);

public slots:
    Area *createArea();
    void save(QDomElement &element) const;
    void parse(const QDomElement &element, const QString &version);

private:
    NameCounter m_areaNames{QStringLiteral("area")};
};
