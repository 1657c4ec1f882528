// The report's front matter: title band, assessment information, overview and the
// compliance summary.
#include "reportbuilder.h"

#include "compliance.h"
#include "document/config.h"
#include "heatmap/heatvorn.h"
#include "document/result.h"

#include <QPainter>
#include <QTextDocument>

// Paints the title text onto the band picture and puts the result into the document. Without the
// band picture the title is left out and only the line break is written.
void ReportBuilder::writeTitle()
{
    QImage band(QStringLiteral(":/report/title.png"));
    if (!band.isNull()) {
        // QPainter can't draw on an image with a colour table, so the band is first brought to a
        // format it can paint on, whatever the resource holds.
        band = band.convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&band);
        painter.setPen(Qt::white);
        QFont font(QStringLiteral("Verdana"), 14);
        font.setWeight(75);
        painter.setFont(font);
        // The text starts with a tab as its left indent, which takes effect only because of
        // TextExpandTabs.
        painter.drawText(QRect(0, 0, band.width(), band.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs, QStringLiteral("\tSitrova Report"));
        // Painting has to be finished before the image is handed on.
        painter.end();
        addPicture(QStringLiteral("title.image"), band);
        insertPicture(QStringLiteral("title.image"));
    }
    m_cursor.insertText(QStringLiteral("\n"));
}

// Fills a table of labels and values. A missing configuration or result leaves the value cells
// empty, while the labels and the table's shape stay the same.
void ReportBuilder::writeAssessmentInformation()
{
    const Result *result = m_heatVorn ? m_heatVorn->result() : nullptr;
    // The table size and the loop below both count on exactly four rows of two strings; a new row
    // means changing the 4s and the 3 as well.
    const QStringList rows[] = {
        {QStringLiteral("Site Location:"), m_firstConfig ? m_firstConfig->siteLocation() : QString()},
        {QStringLiteral("Tested By:"), m_firstConfig ? m_firstConfig->testedBy() : QString()},
        {QStringLiteral("Time of Test:"), result ? result->name() : QString()},
        {QStringLiteral("Test Description:"), m_firstConfig ? m_firstConfig->testDescription() : QString()},
    };
    m_cursor.insertBlock(m_blockFormat);
    // insertTable() leaves the cursor in the first cell, so the loop can start writing at once.
    m_cursor.insertTable(4, 2, m_infoTableFormat);
    for (int row = 0; row < 4; ++row) {
        m_cursor.insertText(rows[row].at(0));
        m_cursor.movePosition(QTextCursor::NextCell);
        m_cursor.insertText(QStringLiteral("%1").arg(rows[row].at(1)));
        // Eight cells need seven moves: two in each of the first three rows and one in the last.
        // The cursor thus ends in the last cell.
        if (row < 3)
            m_cursor.movePosition(QTextCursor::NextCell);
    }
    // From the last cell, the next block is the one after the table; without this step the
    // following text would land inside the table.
    m_cursor.movePosition(QTextCursor::NextBlock);
}

void ReportBuilder::writeOverview()
{
    addSectionHeader(QStringLiteral("\tOverview"), QStringLiteral("header-overview.image"));
    m_cursor.insertText(QStringLiteral("\n\n"));
    insertPicture(QStringLiteral("header-overview.image"));
    m_cursor.insertText(QStringLiteral("\n"));
    m_cursor.insertBlock(m_blockFormat);
    m_cursor.insertText(QStringLiteral(
        "The Sitrova Report documents the application performance of a deployed wireless network in various "
        "facilities such as a hospital or an office building. Because wireless clients have major impact on "
        "802.11 network behavior and application performance, the report includes results for each tested "
        "client such as a laptop, VoFi device, patient monitor, Smartphone, or scanner.\n\nFor reliable device "
        "behavior, it is critical that the network and client devices be configured to deliver minimum "
        "acceptable application performance across the entire deployed environment.\n\nThis test report "
        "contains a "));
    // Continues the sentence begun above. HTML is used here for the italics, which the plain text
    // insertions around it would show as literal tags.
    m_cursor.insertHtml(QStringLiteral("<i>Compliance Summary</i>, and a <i>Client Report</i>."));
    m_cursor.insertText(QStringLiteral("\n"));

    // The formats are held by reference to the builder's members, which is fine as the items don't
    // outlive this call. The texts are read as Latin-1 below, so they must stay within that
    // character set.
    struct Item {
        const QTextListFormat &list;
        const QTextCharFormat &heading;
        const QTextBlockFormat &indent;
        const char *title;
        const char *text;
    };
    // The order here is the order in the report. The two sub-items belong to "Client Report" only
    // by position and deeper indent, as nothing in the data links them to it.
    const Item items[] = {
        {m_bulletListFormat, m_sectionHeadingFormat, m_indentedBlockFormat, "Compliance Summary",
         "The Compliance Summary Table provides an executive overview of the entire site assessment and "
         "summarizes the compliance of the site (target network) to the design goals for each client and "
         "application type."},
        {m_bulletListFormat, m_sectionHeadingFormat, m_indentedBlockFormat, "Client Report",
         "Provides a site assessment for the target network for each client device (laptop, VoFi device, "
         "patient monitor, etc.) used in the test. The report includes the following sections:"},
        {m_subListFormat, m_listHeadingFormat, m_deepIndentedBlockFormat, "Client Observed Signal Coverage",
         "Provides a HeatVorn of signal coverage, as observed by the client, of the target network used. This "
         "data indicates where a client device is likely to be able to see the target network. However a "
         "strong signal does not guarantee reliable application performance."},
        {m_subListFormat, m_listHeadingFormat, m_deepIndentedBlockFormat, "Client Observed Application Coverage",
         "Provides a HeatVorn of application coverage, as observed by the client, for each supported "
         "application type, offering the network administrator a precise view of how well each application "
         "will perform at each location on the target network."},
    };
    for (const Item &item : items) {
        // Each entry becomes a list of its own with one bullet, since insertList() starts a new
        // list in a new block.
        m_cursor.insertList(item.list);
        m_cursor.insertText(QString::fromLatin1(item.title), item.heading);
        // A block with its own format leaves the list, so the description is indented below the
        // heading without getting a bullet.
        m_cursor.insertBlock(item.indent);
        m_cursor.insertText(QString::fromLatin1(item.text), m_textFormat);
        // Goes back to the plain format, so that neither the indent nor the list carries over to
        // what follows. The next insertList() opens another block, which leaves this one as an
        // empty line between entries.
        m_cursor.insertBlock(m_blockFormat);
    }
}

// The table is built apart from the report as a fragment and then copied in at the cursor,
// formatting included, so it doesn't depend on the Compliance object afterwards.
void ReportBuilder::writeComplianceSummary()
{
    Compliance compliance(m_heatVorn);
    addSectionHeader(QStringLiteral("\tCompliance Summary Table"), QStringLiteral("header-CST.image"));
    // The break comes before the header picture, so that header and table start together on a new
    // page.
    pageBreak();
    insertPicture(QStringLiteral("header-CST.image"));
    m_cursor.insertText(QStringLiteral("\n\n"));
    m_cursor.insertFragment(compliance.generate());
    m_cursor.insertText(QStringLiteral("\n"));
}
