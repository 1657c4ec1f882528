/*
 * Manages the areas of a site as direct QObject children, so the child list is the only record of
 * them. New and loaded areas both come from createArea(), which passes their changes on.
 */
#include "site.h"

#include "area.h"
#include "base/domlist.h"
#include "project.h"

#include <QDomElement>

Site::Site(QObject *parent) : QObject(parent) {}

Project *Site::project() const
{
    // Null when the site has no parent or one of another type.
    return qobject_cast<Project *>(parent());
}

AreaList Site::areas() const
{
    return findChildren<Area *>(QString(), Qt::FindDirectChildrenOnly);
}

Area *Site::createArea()
{
    auto *area = new Area(this);
    connect(area, &Area::changed, this, &Site::changed);
    area->setObjectName(m_areaNames.take());
    // While loading, this is emitted before the area is parsed, so listeners see it with its
    // generated name and no content.
    emit areaAdded(area);
    emit changed();
    return area;
}

void Site::save(QDomElement &element) const
{
    element.setAttribute(QStringLiteral("id"), objectName());
    appendListElement(element, QStringLiteral("areas"), QStringLiteral("area"), areas());
}

void Site::parse(const QDomElement &element, const QString &version)
{
    setObjectName(element.attribute(QStringLiteral("id"), objectName()));
    forEachListItem(element, QStringLiteral("areas"), [&](const QDomElement &item) {
        Area *area = createArea();
        area->parse(item, version);
        // The parsed id may differ from the name just taken, so the counter is told of it.
        m_areaNames.skipPast(area->objectName());
    });
}

#include "moc_site.cpp"
