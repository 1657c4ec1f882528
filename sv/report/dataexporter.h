#pragma once

#include "document/measurement.h"

#include <QObject>
#include <QString>

class HeatVorn;
class MetricConfig;
class QTextStream;
class Result;

// Writes every measured value of an assessment, with its grade, as CSV (RFC 4180).
class DataExporter : public QObject
{
    Q_OBJECT
public:
    explicit DataExporter(QObject *parent = nullptr);

    // Writes the file atomically; false with the reason in error when it cannot.
    bool exportCsv(HeatVorn *heatVorn, const QString &fileName, QString *error = nullptr);

    // One CSV field: quoted only where it holds a comma, a quote or a line break.
    static QString field(const QString &text);
    // A field of text from outside the program (names people typed, SSIDs and BSSIDs
    // from the air): one a spreadsheet would take for a formula, starting with =, +, -,
    // @, a tab or a carriage return, gets an apostrophe in front so that it is text.
    static QString textField(const QString &text);
    // A number as the export writes it.
    static QString number(double value);

private:
    void writeClient(QTextStream &out, const QString &client);
    void writeBlock(QTextStream &out, const QString &title, const QString &heading, const MetricConfig &config,
                    const MeasurementList &measurements);
    void writeEcosystem(QTextStream &out);

    Result *m_result = nullptr;
};
