#pragma once

#include "document/accesspoint.h"
#include "document/project.h"
#include "document/area.h"
#include "document/measurement.h"
#include "document/result.h"
#include "document/station.h"

class HeatVorn;
class Layer;
class QImage;

#include <QList>
#include <QPointF>
#include <QString>

// Assessments built the way a survey fills them: cycle by cycle, a location, then the
// cycle's measurements, closed with measureEnd.
namespace Fixture {

// An area with a plain white drawing, scale 10 pixels per unit and the given radius.
Area *area(QObject *parent, const QSize &drawing = QSize(600, 400), qreal radius = 10.0);
// A new assessment of the area with the default SLAs and ecosystem types.
Result *result(Area *area);

Station *station(const QString &label, const QString &profile, const QString &ssid, const QString &bssid);
AccessPoint accessPoint(const QString &ssid, const QString &bssid, quint32 channel);
Measurement measurement(const QString &client, const QString &metric, const Quantity &quantity,
                        const QString &bssid = QString(), const QString &usedBssid = QString());

// Opens cycle n at the point, delivers the measurements stamped with n, closes it.
void addCycle(Result *result, const QPointF &at, MeasurementValues measurements);

// The assessment of the layer-tree and picture tests: a laptop and a scanner on the
// SSID "Ward" served by two access points (channels 1 and 6), a neighbour's access
// point on channel 6, six cycles of signal strength, used BSSID, noise, co-channel
// interference, PHY rate, SNR, data goodput, voice MOS and video, and an ecosystem
// device with two client groups.
Result *wardAssessment(Area *area);

// An assessment of n cycles walked over the area's drawing row by row: a laptop and a
// scanner with signal strength, used BSSID, PHY rate, goodput and loss, and an ecosystem
// device's client count; the reports' size runs.
Result *walkAssessment(Area *area, int cycles);

// Every layer below the root, each before its own children.
QList<Layer *> allLayers(const Layer *root);

// The sample project of examples/ (made by scripts/make-example.sh: about 30 cycles
// walked over a ward with real agents), opened into the project; its one assessment,
// or null when the file does not open.
QString exampleProjectPath();
Result *exampleAssessment(Project *project);

// The layer names of the tree, one a line, indented two spaces a level.
QString treeText(const HeatVorn &heatVorn);
// The direct child layer of that name, or null.
Layer *child(const Layer *parent, const QString &name);
// The share of pixels off by more than the tolerance in any channel (1 when the sizes differ).
double differingShare(const QImage &a, const QImage &b, int tolerance);

} // namespace Fixture
