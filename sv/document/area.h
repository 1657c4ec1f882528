#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class Result;
class Site;
class QXmlStreamReader;
class QXmlStreamWriter;

using ResultList = QList<Result *>;

// One floor area of a site: its drawing with unit name, scale and radius of
// influence, and the assessments measured on it.
class Area : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Site *site READ site)
    Q_PROPERTY(ResultList results READ results)
    Q_PROPERTY(QImage drawing READ drawing WRITE setDrawing)
    Q_PROPERTY(QString drawingName READ drawingName WRITE setDrawingName)
    Q_PROPERTY(QString unitName READ unitName WRITE setUnitName)
    Q_PROPERTY(qreal drawingScale READ drawingScale WRITE setDrawingScale)
    Q_PROPERTY(qreal radiusOfInfluence READ radiusOfInfluence WRITE setRadiusOfInfluence)

public:
    // Starts with the default drawing.
    explicit Area(QObject *parent = nullptr);

    Site *site() const;
    // The results in the order they were made.
    ResultList results() const;
    QImage drawing() const { return m_drawing; }
    // Stores the image without comparing it.
    void setDrawing(const QImage &drawing);
    QString drawingName() const { return m_drawingName; }
    // The file the drawing was last loaded from.
    QString drawingPath() const { return m_drawingPath; }
    QString unitName() const { return m_unitName; }
    qreal drawingScale() const { return m_drawingScale; }
    qreal radiusOfInfluence() const { return m_radiusOfInfluence; }

    // Whether a value can be a drawing's scale: a finite number above 0.
    static bool isUsableLength(qreal value);
    // The largest radius of influence: the Site page's field takes up to 100 in the
    // area's unit, and Set Scale turns 100 m into 328.08 ft when the unit becomes feet.
    static constexpr qreal maxRadiusOfInfluence = 330;
    // Whether a value can be a radius of influence: a usable length of at most
    // maxRadiusOfInfluence.
    static bool isUsableRadius(qreal value);

    // Why the drawing cannot be saved (its PNG is larger than a project file
    // holds); empty when it can. Encodes the drawing when it has not been yet.
    QString drawingSaveRefusal() const;
    // Why the area cannot be saved: a name too long, its drawing, or an assessment
    // (Result::saveRefusal()); empty when it can.
    QString saveRefusal() const;
    // The drawing is embedded as PNG; the path is only the second source on reading.
    // A drawing drawingSaveRefusal() refuses is written without data.
    void save(QXmlStreamWriter &writer) const;
    // Refuses (raises an error on the reader) a drawing larger than maxDrawingBytes
    // decoded, embedded PNG data cut short, a drawing path that names something
    // other than a regular file, a scale that is no usable length and a radius that
    // is no usable radius. Embedded data that cannot be read as PNG, and a drawing
    // read from the drawing path instead of the file, are told in a warning notice.
    void parse(QXmlStreamReader &reader, const QString &version);

signals:
    void changed();
    void resultsChanged();
    void drawingChanged(const QImage &drawing);
    void drawingNameChanged(const QString &name);
    void unitNameChanged(const QString &units);
    void scaleChanged(qreal scale);
    void radiusChanged(qreal radius);

public slots:
    Result *createResult();
    // A new result of this area holding the given results of this area one after the
    // other, its cycles rebuilt from changes of location; results of other areas are
    // skipped and the sources stay as they are.
    Result *mergeResults(const ResultList &results);
    // Deletes the result later when it belongs to this area and is not running.
    void removeResult(Result *result);
    void setDefaultGrid();
    // A file that is missing, no image, cut short, too large decoded or as PNG
    // (see drawingimage.h) changes nothing; it is posted as
    // an error notice, or told in `refusal` when the caller reports it itself.
    // A readable one always emits changed().
    bool loadDrawing(const QString &fileName, QString *refusal = nullptr);
    void setDrawingName(const QString &name);
    void setUnitName(const QString &units);
    // Refuse (false, with an Error notice) zero, negative, NaN and infinite values,
    // and radii above maxRadiusOfInfluence, which leave the stored value as it was.
    bool setDrawingScale(qreal scale);
    bool setRadiusOfInfluence(qreal radius);

private:
    void readDrawing(const QString &pngHex, const QString &drawingName, QXmlStreamReader &reader);

    QImage m_drawing;
    // The drawing as PNG: as it was read or loaded, else encoded when first saved.
    mutable QByteArray m_png;
    QString m_drawingName = QStringLiteral("Default Grid");
    QString m_drawingPath;
    QString m_unitName = QStringLiteral("ft");
    qreal m_drawingScale = 10.0;
    qreal m_radiusOfInfluence = 10.0;
    mutable ResultList m_resultsCache;
};
