#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextListFormat>
#include <QTextTableFormat>

class Config;
class HeatVorn;
class Layer;
class QImage;
class QTextDocument;
class QTextTable;
class Report;

// Writes one report document front to back through one cursor; lives for one
// Report::generate.
class ReportBuilder
{
public:
    // One map of the client report (reportclients.cpp).
    struct ClientMap;

    ReportBuilder(Report *report, HeatVorn *heatVorn, Config *firstConfig);
    QTextDocument *build(bool fullReport);

    // The resource name of a picture: "report://" and the percent-encoded tag.
    static QString resourceName(const QString &tag);
    // The width a map picture gets: 600 unless that makes it taller than 625.
    static int mapWidth(const QSize &size, bool fixedWidth);

private:
    // The steps (maps and tables) the report is expected to take.
    int expectedSteps() const;
    // One map or table is done.
    void stepDone();
    // Tells the report how far it has come when the last word is 50 ms old.
    void tick();
    void tellProgress();

    void setUpFormats();
    void pageBreak();
    // Takes back the last page break, which ends the document.
    void removeLastPageBreak();
    // A table of the cycle tables' layout: the header row in bold above `rows` empty rows,
    // all created at once (each row appended later would make the document scan all its
    // frames again); the cells below the header are written with writeCells().
    void insertCycleTable(const QStringList &headers, int rows);
    // Writes the texts into the table's next cells, one cell each.
    void writeCells(const QStringList &cells);
    // Writes the text into the table's next cell, in `format` when one is given.
    void writeCell(const QString &text, const QTextCharFormat *format = nullptr);
    // Leaves the table: the cursor at the end of the document.
    void leaveTable();
    void addPicture(const QString &tag, const QImage &picture);
    void insertPicture(const QString &tag);
    void addSectionHeader(const QString &title, const QString &name);
    void insertLayerImage(Layer *layer, const QString &tag, bool fixedWidth);
    void insertMissing(const QString &text);

    // Front matter (reportfrontmatter.cpp).
    void writeTitle();
    void writeAssessmentInformation();
    void writeOverview();
    void writeComplianceSummary();

    // Client report (reportclients.cpp).
    struct Client {
        QString name;
        QString hostType;
        QString displayName;
        QString index;
    };
    void writeClientReport();
    void writeRfSection(const Client &c);
    void writeCycleHistoryTable(const QString &client);
    void writeClientMap(const Client &c, const ClientMap &map);
    void writeApplicationSections(const Client &c, const QStringList &metrics);
    void renderLayer(const Client &c, const QString &metric, const QString &group, const QString &tag);
    void metricTable(const Client &c, const QString &metric);

    // Ecosystem report (reportecosystem.cpp).
    void writeEcosystemReport();
    void writeClientCountSections();
    void writeTrafficSection(bool upstream);
    void renderEcosystemLayer(const QString &group, const QString &layerName, const QString &tag);

    Report *m_report;
    QElapsedTimer m_sinceProgress;
    int m_stepsDone = 0;
    int m_steps = 1;

    QTextDocument *m_document;
    QTextCursor m_cursor;
    // The cycle table being written, and how many of its cells are written.
    QTextTable *m_table = nullptr;
    int m_cellsWritten = 0;
    HeatVorn *m_heatVorn;
    Config *m_firstConfig;
    bool m_fullReport = true;
    // Where the last page break went in, and the formats of the block it ended there.
    int m_lastPageBreak = -1;
    QTextBlockFormat m_lastPageBreakBlockFormat;
    QTextCharFormat m_lastPageBreakCharFormat;

    QTextCharFormat m_textFormat;
    QTextBlockFormat m_blockFormat;
    QTextBlockFormat m_pageBreakFormat;
    QTextCharFormat m_clientHeadingFormat;
    QTextCharFormat m_sectionHeadingFormat;
    QTextCharFormat m_listHeadingFormat;
    QTextBlockFormat m_indentedBlockFormat;
    QTextBlockFormat m_deepIndentedBlockFormat;
    QTextTableFormat m_infoTableFormat;
    QTextTableFormat m_cycleTableFormat;
    QTextListFormat m_bulletListFormat;
    QTextListFormat m_subListFormat;
};
