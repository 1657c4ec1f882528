#pragma once

#include "element.h"
#include "measurement.h"
#include "result.h"

#include <QObject>
#include <QPointer>
#include <QString>


// Turns the measurements of each closed cycle of the watched assessment into one
// graded point: the worst graded application value of the cycle, a missing value, or
// "Scanning done" for a scan-only client, narrowed to one network or access point
// when one is selected.
class FeedbackGenerator : public QObject
{
    Q_OBJECT
public:
    explicit FeedbackGenerator(QObject *parent = nullptr);

    QString selectedServiceSet() const { return m_ssid; }
    QString selectedAccessPoint() const { return m_bssid; }
    ElementList elements() const { return m_elements; }
    Result *result() const { return m_result; }
    void setResult(Result *result);

signals:
    void cleared();
    void elementsUpdated();
    void selectionChanged();

public slots:
    void clear();
    void measured(int cycle);
    void generate();
    void selectServiceSet(const QString &ssid);
    void selectAccessPoint(const QString &bssid);

private:
    bool matchesSelection(const Measurement *measurement) const;
    double grade(const Measurement *measurement) const;
    // The worse of the two; a missing one always wins.
    const Measurement *worse(const Measurement *worst, const Measurement *candidate) const;
    void appendElement(const MeasurementList &cycleMeasurements, int cycle);
    void restartWithSelection();

    QString m_ssid;
    QString m_bssid;
    QPointer<Result> m_result;
    int m_processed = 0;
    ElementList m_elements;
};
