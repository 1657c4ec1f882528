#pragma once

#include "accesspoint.h"
#include "element.h"
#include "feedbackgenerator.h"
#include "location.h"
#include "result.h"

#include <QObject>
#include <QPointer>


// The live view of a running assessment for the Survey page and the scripts: one
// graded point per cycle (made by its generator), and the watched result's locations
// and access points.
class Feedback : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString selectedServiceSet READ selectedServiceSet)
    Q_PROPERTY(QString selectedAccessPoint READ selectedAccessPoint)
    Q_PROPERTY(Result *result READ result WRITE setResult)
    Q_PROPERTY(LocationList locations READ locations)
    Q_PROPERTY(ElementList elements READ elements)
    Q_PROPERTY(AccessPointList accessPoints READ accessPoints)

public:
    using Generator = FeedbackGenerator;

    explicit Feedback(QObject *parent = nullptr);

    QString selectedServiceSet() const { return m_generator->selectedServiceSet(); }
    QString selectedAccessPoint() const { return m_generator->selectedAccessPoint(); }
    Result *result() const { return m_result; }
    // Watches the result from now on; the elements stay until clear().
    void setResult(Result *result);
    LocationList locations() const;
    ElementList elements() const { return m_generator->elements(); }
    AccessPointList accessPoints() const;
    Generator *generator() const { return m_generator; }

    // After the result removed its last cycle: every element made again.
    void regenerateAfterRemoval();

signals:
    void cleared();
    void elementsUpdated();
    void selectionChanged();
    void locationsUpdated();
    void accessPointsUpdated();
    void lastElementRemoved();

public slots:
    void clear();
    void regenerate();
    void selectServiceSet(const QString &ssid);
    void selectAccessPoint(const QString &bssid);
    LocationList locationsRange(int pos, int length) const;
    LocationList locationsRange(int pos) const;
    ElementList elementsRange(int pos, int length) const;
    ElementList elementsRange(int pos) const;

private:
    Generator *m_generator = nullptr;
    QPointer<Result> m_result;
};
