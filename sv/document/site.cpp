#include "site.h"

#include "area.h"
#include "base/xmlstream.h"
#include "project.h"


Site::Site(QObject *parent) : QObject(parent) {}

Project *Site::project() const
{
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
    emit areaAdded(area);
    emit changed();
    return area;
}

void Site::save(QXmlStreamWriter &writer) const
{
    writer.writeAttribute(QStringLiteral("id"), objectName());
    writeStreamList(writer, QStringLiteral("areas"), QStringLiteral("area"), areas(),
                    [&](Area *area) { area->save(writer); });
}

void Site::parse(QXmlStreamReader &reader, const QString &version)
{
    setObjectName(streamAttribute(reader, QLatin1String("id"), objectName()));
    bool areasRead = false;
    forEachChildElement(reader, [&] {
        if (areasRead || reader.qualifiedName() != QLatin1String("areas"))
            return false;
        areasRead = true;
        forEachStreamItem(reader, [&] {
            Area *area = createArea();
            area->parse(reader, version);
            m_areaNames.skipPast(area->objectName());
        });
        return true;
    });
}

#include "moc_site.cpp"
