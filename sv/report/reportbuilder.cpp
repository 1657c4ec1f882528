#include "reportbuilder.h"

#include "heatmap/heatvorn.h"
#include "heatmap/layer.h"
#include "heatmap/layerscene.h"
#include "report.h"
#include "document/result.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

ReportBuilder::ReportBuilder(Report *report, HeatVorn *heatVorn, Config *firstConfig)
    : m_report(report), m_document(new QTextDocument(report)), m_cursor(m_document), m_heatVorn(heatVorn),
      m_firstConfig(firstConfig)
{
    // Nobody edits a report: an undo stack would only hold a copy of every change.
    m_document->setUndoRedoEnabled(false);
}

QTextDocument *ReportBuilder::build(bool fullReport)
{
    m_fullReport = fullReport;
    Result *result = m_heatVorn ? m_heatVorn->result() : nullptr;
    m_steps = expectedSteps();
    tellProgress();
    if (fullReport) {
        setUpFormats();
        writeTitle();
        writeAssessmentInformation();
        writeOverview();
        writeComplianceSummary();
    }
    if (result && result->cycleCount() != 0)
        writeClientReport();
    if (result && !result->ecosystemGroups().isEmpty())
        writeEcosystemReport();
    m_stepsDone = m_steps;
    tellProgress();
    return m_document;
}

int ReportBuilder::expectedSteps() const
{
    Result *result = m_heatVorn ? m_heatVorn->result() : nullptr;
    if (!result)
        return 1;
    // Per client three RF maps with two tables, and a map and a table per metric it measured;
    // a map per ecosystem group and the two traffic maps.
    int steps = 1;
    for (const QString &client : result->clients())
        steps += 5 + 2 * result->metrics(client).size();
    if (!result->ecosystemGroups().isEmpty())
        steps += result->ecosystemGroups().size() + 2;
    return steps;
}

void ReportBuilder::stepDone()
{
    m_stepsDone = qMin(m_stepsDone + 1, m_steps - 1);
    tellProgress();
}

void ReportBuilder::tick()
{
    if (m_sinceProgress.elapsed() >= 50)
        tellProgress();
}

void ReportBuilder::tellProgress()
{
    emit m_report->progressed(m_stepsDone, m_steps);
    m_sinceProgress.start();
}

QString ReportBuilder::resourceName(const QString &tag)
{
    return QStringLiteral("report://") + QString::fromLatin1(QUrl::toPercentEncoding(tag));
}

int ReportBuilder::mapWidth(const QSize &size, bool fixedWidth)
{
    if (fixedWidth || size.isEmpty())
        return 600;
    if (int(double(size.height()) / size.width() * 600) <= 625)
        return 600;
    return int(double(size.width()) / size.height() * 625);
}

void ReportBuilder::setUpFormats()
{
    const QList<QTextOption::Tab> tabs{QTextOption::Tab(40, QTextOption::LeftTab),
                                       QTextOption::Tab(80, QTextOption::LeftTab)};
    m_textFormat.clearBackground();
    m_textFormat.clearForeground();
    m_textFormat.setFontPointSize(10);
    m_blockFormat.clearBackground();
    m_blockFormat.setTabPositions(tabs);
    m_blockFormat.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    m_pageBreakFormat.clearBackground();
    m_pageBreakFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    m_clientHeadingFormat.setFontPointSize(13);
    m_clientHeadingFormat.setFontWeight(63);
    m_sectionHeadingFormat.setFontPointSize(10);
    m_sectionHeadingFormat.setFontWeight(75);
    m_listHeadingFormat.setFontPointSize(10);
    m_listHeadingFormat.setFontWeight(0);
    m_listHeadingFormat.setFontUnderline(true);
    m_indentedBlockFormat.clearBackground();
    m_indentedBlockFormat.setTabPositions(tabs);
    m_indentedBlockFormat.setLeftMargin(40);
    m_deepIndentedBlockFormat.clearBackground();
    m_deepIndentedBlockFormat.setTabPositions(tabs);
    m_deepIndentedBlockFormat.setLeftMargin(80);
    m_infoTableFormat.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 30),
                                                 QTextLength(QTextLength::PercentageLength, 70)});
    m_infoTableFormat.setCellPadding(5);
    m_cycleTableFormat.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 10),
                                                  QTextLength(QTextLength::PercentageLength, 30),
                                                  QTextLength(QTextLength::PercentageLength, 30),
                                                  QTextLength(QTextLength::PercentageLength, 30)});
    m_cycleTableFormat.setCellPadding(5);
    m_bulletListFormat.setStyle(QTextListFormat::ListDisc);
    m_bulletListFormat.setIndent(1);
    m_subListFormat.setStyle(QTextListFormat::ListCircle);
    m_subListFormat.setIndent(2);
    m_document->setDefaultFont(QFont(QStringLiteral("Verdana"), 10));
}

void ReportBuilder::pageBreak()
{
    m_lastPageBreak = m_cursor.position();
    m_lastPageBreakBlockFormat = m_cursor.blockFormat();
    m_lastPageBreakCharFormat = m_cursor.blockCharFormat();
    m_cursor.beginEditBlock();
    m_cursor.insertBlock(m_pageBreakFormat);
    m_cursor.insertBlock(m_blockFormat);
    m_cursor.endEditBlock();
}

void ReportBuilder::removeLastPageBreak()
{
    QTextCursor cursor(m_document);
    cursor.setPosition(m_lastPageBreak);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The block that took the break in ends the document again as it was.
    cursor.setBlockFormat(m_lastPageBreakBlockFormat);
    cursor.setBlockCharFormat(m_lastPageBreakCharFormat);
    m_lastPageBreak = -1;
}

void ReportBuilder::insertCycleTable(const QStringList &headers, int rows)
{
    QTextCharFormat bold;
    bold.setFontWeight(75);
    m_table = m_cursor.insertTable(1 + rows, headers.size(), m_cycleTableFormat);
    m_cellsWritten = 0;
    // The cells are written in one edit: outside an edit every insertion lays out its
    // block for the cursor's sake, a text layout kept for each of thousands of cells. (The
    // table itself is not made within an edit: a table joins the document's frames only
    // when the edit that made it ends.)
    m_cursor.beginEditBlock();
    for (const QString &header : headers)
        writeCell(header, &bold);
}

void ReportBuilder::writeCell(const QString &text, const QTextCharFormat *format)
{
    const int columns = m_table->columns();
    // A cursor put into the cell: moving one cursor from cell to cell would give every
    // cell's block a text layout of its own, kept for as long as the report lives.
    QTextCursor cell = m_table->cellAt(m_cellsWritten / columns, m_cellsWritten % columns).firstCursorPosition();
    if (format)
        cell.insertText(text, *format);
    else
        cell.insertText(text);
    ++m_cellsWritten;
}

void ReportBuilder::writeCells(const QStringList &cells)
{
    for (const QString &cell : cells)
        writeCell(cell);
    tick();
}

void ReportBuilder::leaveTable()
{
    m_cursor.endEditBlock();
    m_table = nullptr;
    m_cursor = QTextCursor(m_document);
    m_cursor.movePosition(QTextCursor::End);
    stepDone();
}

void ReportBuilder::addPicture(const QString &tag, const QImage &picture)
{
    m_document->addResource(QTextDocument::ImageResource, QUrl(resourceName(tag)), picture);
}

void ReportBuilder::insertPicture(const QString &tag)
{
    m_cursor.insertImage(resourceName(tag));
}

void ReportBuilder::insertMissing(const QString &text)
{
    m_cursor.insertText(text);
}

void ReportBuilder::addSectionHeader(const QString &title, const QString &name)
{
    QImage band(QStringLiteral(":/report/header.png"));
    if (band.isNull())
        return;
    band = band.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&band);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Verdana"), 10);
    font.setWeight(75);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, band.width(), band.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs,
                     title);
    painter.end();
    addPicture(name, band);
}

void ReportBuilder::insertLayerImage(Layer *layer, const QString &tag, bool fixedWidth)
{
    // A scene for this one picture: it holds items for every cycle, and the layer's own
    // scene would keep them for as long as the layer lives. Rendered once, so unindexed.
    LayerScene scene;
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    const QImage image = layer->paint(&scene);
    // A layer without a painted map has nothing to show: it reads as no data, never as
    // a picture of no size.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        insertMissing(QStringLiteral("\n\nNo data collected...\n\n"));
        return;
    }
    // Painting and rendering a large map each take a while. The scene is ours and its
    // items hold no bare pointer into the layer, so the window gets its turn between them.
    tellProgress();
    QImage canvas(image.size(), QImage::Format_ARGB32);
    canvas.fill(255);
    {
        QPainter painter(&canvas);
        scene.render(&painter, QRectF(), QRectF(), Qt::KeepAspectRatio);
    }
    const QImage picture = canvas.scaledToWidth(mapWidth(canvas.size(), fixedWidth), Qt::SmoothTransformation);
    addPicture(tag, picture);
    insertPicture(tag);
}
