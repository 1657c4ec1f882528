#pragma once

#include <QString>

class HeatVorn;
class Report;

// The base of the two export files: the chosen file's folder and its name without
// the last extension (site, site.csv and site.odt all give "site").
QString exportBaseName(const QString &chosenFile);

// Writes the summary report as base + ".odt" and the measurements as base + ".csv",
// each atomically. False with the reasons, one a line, in error when either fails.
bool exportAssessment(Report *report, HeatVorn *heatVorn, const QString &baseName, QString *error = nullptr);
