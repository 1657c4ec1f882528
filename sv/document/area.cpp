#include "area.h"

#include "base/domlist.h"
#include "base/notice.h"
#include "defaultdrawing.h"
#include "result.h"
#include "site.h"

#include <QBuffer>
#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Scale and radius are stored with six significant digits: 10.0 as "10".
QString shortNumber(qreal value)
{
    return QString::number(value, 'g', 6);
}

// Scale and radius are read at single precision, as they always were.
qreal readStoredNumber(const QDomElement &element, const QString &name)
{
    return element.attribute(name, shortNumber(10.0)).toFloat();
}

QImage readImageFile(const QString &fileName)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QString pngHex(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toHex());
}

QImage imageFromPngHex(const QString &hex)
{
    QImage image;
    if (!hex.isEmpty())
        image.loadFromData(QByteArray::fromHex(hex.toLatin1()), "PNG");
    return image;
}

} // namespace

Area::Area(QObject *parent) : QObject(parent)
{
    setDefaultGrid();
}

Site *Area::site() const
{
    return qobject_cast<Site *>(parent());
}

ResultList Area::results() const
{
    if (m_resultsCache.isEmpty())
        m_resultsCache = findChildren<Result *>(QString(), Qt::FindDirectChildrenOnly);
    return m_resultsCache;
}

void Area::setDrawing(const QImage &drawing)
{
    m_drawing = drawing;
    emit drawingChanged(m_drawing);
    emit changed();
}

void Area::setDrawingName(const QString &name)
{
    if (name == m_drawingName)
        return;
    m_drawingName = name;
    emit drawingNameChanged(name);
    emit changed();
}

void Area::setUnitName(const QString &units)
{
    if (units == m_unitName)
        return;
    m_unitName = units;
    emit unitNameChanged(units);
    emit changed();
}

void Area::setDrawingScale(qreal scale)
{
    if (scale == m_drawingScale)
        return;
    m_drawingScale = scale;
    emit scaleChanged(scale);
    emit changed();
}

void Area::setRadiusOfInfluence(qreal radius)
{
    if (radius == m_radiusOfInfluence)
        return;
    m_radiusOfInfluence = radius;
    emit radiusChanged(radius);
    emit changed();
}

void Area::setDefaultGrid()
{
    m_drawing = defaultDrawing();
    setDrawingName(QStringLiteral("Default Grid"));
    emit drawingChanged(m_drawing);
    emit changed();
}

void Area::loadDrawing(const QString &fileName)
{
    const QImage image = readImageFile(fileName);
    if (image.isNull())
        return;
    m_drawing = image;
    m_drawingPath = fileName;
    setDrawingName(QFileInfo(fileName).completeBaseName());
    emit drawingChanged(m_drawing);
}

Result *Area::createResult()
{
    auto *result = new Result(this);
    connect(result, &Result::changed, this, &Area::changed);
    result->setArea(this);
    m_resultsCache.clear();
    emit resultsChanged();
    emit changed();
    return result;
}

void Area::removeResult(Result *result)
{
    if (result && result->parent() == this) {
        result->setParent(nullptr);
        result->deleteLater();
    }
    m_resultsCache.clear();
    emit resultsChanged();
    emit changed();
}

void Area::save(QDomElement &element) const
{
    element.setAttribute(QStringLiteral("id"), objectName());
    element.setAttribute(QStringLiteral("name"), m_drawingName);
    element.setAttribute(QStringLiteral("drawing"), m_drawingPath);
    element.setAttribute(QStringLiteral("units"), m_unitName);
    element.setAttribute(QStringLiteral("scale"), shortNumber(m_drawingScale));
    element.setAttribute(QStringLiteral("radius"), shortNumber(m_radiusOfInfluence));

    appendListElement(element, QStringLiteral("results"), QStringLiteral("result"), results());

    QDomElement image = element.ownerDocument().createElement(QStringLiteral("image"));
    image.setAttribute(QStringLiteral("data"), pngHex(m_drawing));
    element.appendChild(image);
}

void Area::parse(const QDomElement &element, const QString &version)
{
    setObjectName(element.attribute(QStringLiteral("id"), objectName()));
    setUnitName(element.attribute(QStringLiteral("units"), m_unitName));
    setDrawingScale(readStoredNumber(element, QStringLiteral("scale")));
    setRadiusOfInfluence(readStoredNumber(element, QStringLiteral("radius")));
    m_drawingPath = element.attribute(QStringLiteral("drawing"));
    readDrawing(element);

    m_drawingName = element.attribute(QStringLiteral("name"));
    emit drawingNameChanged(m_drawingName);

    forEachListItem(element, QStringLiteral("results"),
                    [&](const QDomElement &item) { createResult()->parse(item, version); });
    m_resultsCache.clear();
}

// The embedded PNG first, then the file it was loaded from, then the default grid.
void Area::readDrawing(const QDomElement &element)
{
    const QDomElement image = element.firstChildElement(QStringLiteral("image"));
    QImage drawing = imageFromPngHex(image.attribute(QStringLiteral("data")));
    if (drawing.isNull() && !m_drawingPath.isEmpty())
        drawing = readImageFile(m_drawingPath);
    if (drawing.isNull()) {
        drawing = defaultDrawing();
        if (!m_drawingPath.isEmpty())
            Info() << "error loading image " << m_drawingPath;
    }
    m_drawing = drawing;
    emit drawingChanged(m_drawing);
}

#include "moc_area.cpp"
