#pragma once

#include "document/measurement.h"

#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextTableFormat>
#include <QVector>

class HeatVorn;
class QTextDocument;

// The compliance summary of an assessment: per client and metric, and for the
// ecosystem traffic, the share of measurement points that met the SLA.
class Compliance : public QObject
{
    Q_OBJECT
public:
    Compliance(HeatVorn *heatVorn, QObject *parent = nullptr);

    // Rebuilds the summary from the assessment as it is now.
    QTextDocumentFragment generate();
    // True only when the client's layer exists and has no "Applications" group.
    bool lacksApplications(const QString &client) const;
    // True only when the client's layer exists and has no "RF Signals" group.
    bool lacksRfSignals(const QString &client) const;

private:
    bool lacksGroup(const QString &client, const QString &group) const;
    double percentMeetingSla(const QString &client, const QString &metric, bool byUsedBssid) const;
    double ecosystemPercentMeetingSla(const QString &metric, const Measurement::Tags &tags) const;
    struct Row {
        QString label;
        double percent;
        QString sla;
    };
    // The table with its header and rows, created at once; the cursor after it.
    void writeTable(const QVector<Row> &rows);
    void writeClient(const QString &client);
    void writeEcosystem();

    QTextDocument *m_document;
    QTextCursor m_cursor;
    HeatVorn *m_heatVorn;
    QTextCharFormat m_textFormat;
    QTextCharFormat m_headingFormat;
    QTextTableFormat m_tableFormat;
    QTextCharFormat m_slaFormat;
    QTextCharFormat m_noDataFormat;
};
