#include "area.h"

#include "base/xmlstream.h"
#include "base/notice.h"
#include "defaultdrawing.h"
#include "drawingimage.h"
#include "recordlimits.h"
#include "result.h"
#include "site.h"

#include <QFileInfo>

#include <cmath>

namespace {

// Scale and radius are stored with six significant digits: 10.0 as "10".
QString shortNumber(qreal value)
{
    return QString::number(value, 'g', 6);
}

// Scale and radius are read at single precision, as they always were; a value
// that is no usable length, or is more than `most`, raises an error on the reader
// and gives `fallback`.
qreal readStoredLength(QXmlStreamReader &reader, QLatin1String name, qreal fallback, qreal most)
{
    const QString text = streamAttribute(reader, name, shortNumber(10.0));
    const qreal value = text.toFloat();
    if (!Area::isUsableLength(value))
        reader.raiseError(QStringLiteral("area %1 \"%2\" is not a finite number above 0").arg(name, text));
    else if (value > most)
        reader.raiseError(QStringLiteral("area %1 \"%2\" is more than %3, the largest the Site page sets")
                              .arg(name, text, shortNumber(most)));
    else
        return value;
    return fallback;
}

// Scale and radius multiply every distance on the drawing: zero, a negative number,
// NaN or infinity would place every point at the same spot or nowhere.
bool isPositiveLength(qreal value, const char *what)
{
    if (Area::isUsableLength(value))
        return true;
    Error() << what << " must be a positive number, not " << QString::number(value, 'g', 15) << '.';
    return false;
}

// Writes the attribute `name` with `bytes` as hexadecimal digits into the start tag
// the writer has open, a piece at a time: the writer takes an attribute only as one
// text, four times the bytes. It writes straight through to its device and closes
// a start tag only when something follows, so the pieces go to the device.
void writeHexAttribute(QXmlStreamWriter &writer, const char *name, const QByteArray &bytes)
{
    QIODevice *device = writer.device();
    if (!device) // a writer into a string
        return writer.writeAttribute(QLatin1String(name), QString::fromLatin1(bytes.toHex()));
    device->write(QByteArray(" ") + name + "=\"");
    constexpr int piece = 1 << 16;
    for (int at = 0; at < bytes.size(); at += piece)
        device->write(QByteArray::fromRawData(bytes.constData() + at, qMin(piece, bytes.size() - at)).toHex());
    device->write("\"");
}

} // namespace

Area::Area(QObject *parent) : QObject(parent)
{
    setDefaultGrid();
}

bool Area::isUsableLength(qreal value)
{
    return std::isfinite(value) && value > 0;
}

bool Area::isUsableRadius(qreal value)
{
    return isUsableLength(value) && value <= maxRadiusOfInfluence;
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
    m_png.clear();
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

bool Area::setDrawingScale(qreal scale)
{
    if (!isPositiveLength(scale, "Drawing scale"))
        return false;
    if (scale == m_drawingScale)
        return true;
    m_drawingScale = scale;
    emit scaleChanged(scale);
    emit changed();
    return true;
}

bool Area::setRadiusOfInfluence(qreal radius)
{
    if (!isPositiveLength(radius, "Radius of influence"))
        return false;
    if (radius > maxRadiusOfInfluence) {
        Error() << "Radius of influence must be at most " << shortNumber(maxRadiusOfInfluence) << ", not "
                << QString::number(radius, 'g', 15) << '.';
        return false;
    }
    if (radius == m_radiusOfInfluence)
        return true;
    m_radiusOfInfluence = radius;
    emit radiusChanged(radius);
    emit changed();
    return true;
}

void Area::setDefaultGrid()
{
    m_drawing = defaultDrawing();
    m_png.clear();
    setDrawingName(QStringLiteral("Default Grid"));
    emit drawingChanged(m_drawing);
    emit changed();
}

bool Area::loadDrawing(const QString &fileName, QString *refusal)
{
    QString why;
    QString readError;
    const QImage image = readImageFile(fileName, &why, &readError);
    if (image.isNull() && why.isEmpty()) {
        why = QFileInfo::exists(fileName) ? QStringLiteral("it is not an image that can be read (%1)").arg(readError)
                                          : QStringLiteral("the file does not exist");
    }
    // Encoded once here: a drawing the project file cannot hold is refused now, not
    // when the project is saved.
    const QByteArray png = image.isNull() ? QByteArray() : drawingPng(image, &why);
    if (png.isEmpty()) {
        if (refusal)
            *refusal = why;
        else
            Error() << "Drawing " << fileName << " was not loaded: " << why;
        return false;
    }
    m_drawing = image;
    m_png = png;
    m_drawingPath = fileName;
    const QString name = QFileInfo(fileName).completeBaseName();
    if (name != m_drawingName) {
        m_drawingName = name;
        emit drawingNameChanged(name);
    }
    emit drawingChanged(m_drawing);
    // Once, also when the new drawing has the old one's file name.
    emit changed();
    return true;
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
    // The assessment being measured stays until it is finished.
    if (result && result->isRunning())
        return;
    if (result && result->parent() == this) {
        result->setParent(nullptr);
        result->deleteLater();
    }
    m_resultsCache.clear();
    emit resultsChanged();
    emit changed();
}

QString Area::drawingSaveRefusal() const
{
    QString refusal;
    if (m_png.isEmpty())
        m_png = drawingPng(m_drawing, &refusal);
    return refusal;
}

QString Area::saveRefusal() const
{
    QString why = areaNamesRefusal(m_drawingName, m_unitName);
    if (!why.isEmpty())
        return why;
    why = drawingSaveRefusal();
    if (!why.isEmpty())
        return QStringLiteral("the drawing \"%1\" cannot be saved: %2").arg(m_drawingName, why);
    for (const Result *result : results()) {
        why = result->saveRefusal();
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

void Area::save(QXmlStreamWriter &writer) const
{
    writer.writeAttribute(QStringLiteral("id"), objectName());
    writer.writeAttribute(QStringLiteral("name"), m_drawingName);
    writer.writeAttribute(QStringLiteral("drawing"), m_drawingPath);
    writer.writeAttribute(QStringLiteral("units"), m_unitName);
    writer.writeAttribute(QStringLiteral("scale"), shortNumber(m_drawingScale));
    writer.writeAttribute(QStringLiteral("radius"), shortNumber(m_radiusOfInfluence));

    writeStreamList(writer, QStringLiteral("results"), QStringLiteral("result"), results(),
                    [&](Result *result) { result->save(writer); });

    writer.writeStartElement(QStringLiteral("image"));
    drawingSaveRefusal();
    writeHexAttribute(writer, "data", m_png);
    writer.writeEndElement();
}

void Area::parse(QXmlStreamReader &reader, const QString &version)
{
    setObjectName(streamAttribute(reader, QLatin1String("id"), objectName()));
    setUnitName(streamAttribute(reader, QLatin1String("units"), m_unitName));
    setDrawingScale(readStoredLength(reader, QLatin1String("scale"), m_drawingScale, qInf()));
    setRadiusOfInfluence(readStoredLength(reader, QLatin1String("radius"), m_radiusOfInfluence, maxRadiusOfInfluence));
    if (reader.hasError())
        return;
    m_drawingPath = streamAttribute(reader, QLatin1String("drawing"));
    const QString drawingName = streamAttribute(reader, QLatin1String("name"));
    refuseRead(reader, areaNamesRefusal(drawingName, m_unitName));
    if (reader.hasError())
        return;

    // Only the first element of each kind counts.
    bool resultsRead = false;
    bool imageRead = false;
    QString imageData;
    forEachChildElement(reader, [&] {
        const QStringRef tag = reader.qualifiedName();
        if (tag == QLatin1String("results") && !resultsRead) {
            resultsRead = true;
            forEachStreamItem(reader, [&] { createResult()->parse(reader, version); });
            return true;
        }
        if (tag == QLatin1String("image") && !imageRead) {
            imageRead = true;
            imageData = streamAttribute(reader, QLatin1String("data"));
        }
        return false;
    });
    m_resultsCache.clear();
    if (reader.hasError())
        return;
    readDrawing(imageData, drawingName, reader);

    m_drawingName = drawingName;
    emit drawingNameChanged(m_drawingName);
}

// The embedded PNG first, then the file it was loaded from, then the default grid. A
// drawing that does not come from the project file is told in a warning: one read from
// the path is an outside file that the next save embeds.
void Area::readDrawing(const QString &pngHex, const QString &drawingName, QXmlStreamReader &reader)
{
    QString refusal;
    QString unreadable;
    QByteArray png;
    QImage drawing = imageFromPngHex(pngHex, &refusal, &png, &unreadable);
    const bool fromPath = drawing.isNull() && refusal.isEmpty() && !m_drawingPath.isEmpty();
    if (fromPath) {
        drawing = readImageFile(m_drawingPath, &refusal);
        if (!drawing.isNull())
            png = drawingPng(drawing, &refusal);
    }
    if (!refusal.isEmpty())
        return reader.raiseError(refusal);
    const QString area = QStringLiteral("area \"%1\"").arg(drawingName.isEmpty() ? objectName() : drawingName);
    const QString embedded = unreadable.isEmpty()
        ? QStringLiteral("The project file holds no drawing of %1").arg(area)
        : QStringLiteral("The drawing of %1 in the project file could not be read (%2)").arg(area, unreadable);
    if (drawing.isNull()) {
        drawing = defaultDrawing();
        if (!unreadable.isEmpty())
            Warning() << embedded << "; the area shows the default grid.";
        if (!m_drawingPath.isEmpty())
            Info() << "error loading image " << m_drawingPath;
    } else if (fromPath) {
        Warning() << embedded << "; it was read from the file " << m_drawingPath
                  << ", outside the project, which saving the project embeds.";
    }
    m_drawing = drawing;
    m_png = png;
    emit drawingChanged(m_drawing);
}

#include "moc_area.cpp"
