// Printing the report: the document on pages half an inch shorter at top and bottom,
// with the logo above and the footer and tested-by picture below.
#include "report.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>

namespace {

bool failed(const QPrinter *printer)
{
    return printer->printerState() == QPrinter::Aborted || printer->printerState() == QPrinter::Error;
}

// The decoration's pictures at one resolution, scaled once: the PDF engine writes a picture
// into the file once however many pages draw it, but only when it is the same picture.
struct Decoration
{
    int dpi = -1;
    QImage firstLogo;  // page 1
    QImage logo;       // every other page
    QImage tested;
};

const Decoration &decorationAt(int dpi)
{
    thread_local Decoration made;
    if (made.dpi != dpi) {
        made.dpi = dpi;
        const QImage logo(QStringLiteral(":/report/norvane.png"));
        made.firstLogo = logo.isNull() ? QImage() : logo.scaledToHeight(dpi, Qt::SmoothTransformation);
        made.logo = logo.isNull() ? QImage() : logo.scaledToHeight(qRound(dpi * 0.5), Qt::SmoothTransformation);
        const QImage tested(QStringLiteral(":/report/testedby.png"));
        made.tested = tested.isNull() ? QImage() : tested.scaledToHeight(qRound(dpi * 0.5), Qt::SmoothTransformation);
    }
    return made;
}

// The document laid out for the printer while it is printed, and put back as it was
// after. A copy of the document to print from would double its memory, and copying and
// laying out a report of thousands of cycles takes seconds.
class PrintLayout
{
public:
    PrintLayout(QTextDocument *document, QPaintDevice *device)
        : m_document(document), m_device(document->documentLayout()->paintDevice()),
          m_pageSize(document->pageSize()), m_rootFormat(document->rootFrame()->frameFormat()),
          m_modified(document->isModified())
    {
        document->documentLayout()->setPaintDevice(device);
    }
    ~PrintLayout()
    {
        // The device first: a new page size lays the document out again, and a window
        // starts on that at once. The root frame's format only when printing changed it,
        // since a change of it lays the whole document out before it returns.
        m_document->documentLayout()->setPaintDevice(m_device);
        m_document->setPageSize(m_pageSize);
        if (m_document->rootFrame()->frameFormat() != m_rootFormat)
            m_document->rootFrame()->setFrameFormat(m_rootFormat);
        m_document->setModified(m_modified);
    }
    PrintLayout(const PrintLayout &) = delete;
    PrintLayout &operator=(const PrintLayout &) = delete;

private:
    QTextDocument *m_document;
    QPaintDevice *m_device;
    QSizeF m_pageSize;
    QTextFrameFormat m_rootFormat;
    bool m_modified;
};

} // namespace

void Report::print(QPrinter *printer, QTextDocument *document)
{
    if (!printer || !document)
        return;
    if (!printer->fullPage())
        printer->setPageMargins(QMarginsF(12.25, 23.53, 12.25, 23.53), QPageLayout::Millimeter);
    QPainter painter(printer);
    if (!painter.isActive())
        return;

    const PrintLayout layout(document, painter.device());
    const int dpi = painter.device()->logicalDpiY();
    if (printer->fullPage()) {
        QTextFrameFormat root = document->rootFrame()->frameFormat();
        root.setMargin(int(dpi * 2 / 2.54));
        document->rootFrame()->setFrameFormat(root);
    }
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const int gap = qRound(dpi * 0.5);
    const QRectF body(0, gap, page.width(), page.height() - 2 * gap);
    document->setPageSize(QSizeF(page.width(), page.height() - 2 * gap));
    const int pageCount = document->pageCount();

    // A printer that makes its own copies gets each page once.
    const int copies = printer->supportsMultipleCopies() ? 1 : qMax(1, printer->copyCount());
    const bool collate = printer->collateCopies();
    const int passes = collate ? copies : 1;
    const int copiesOfPage = collate ? 1 : copies;

    int from = printer->fromPage();
    int to = printer->toPage();
    if (from == 0 && to == 0) {
        from = 1;
        to = pageCount;
    }
    from = qMax(from, 1);
    to = qMin(to, pageCount);
    int step = 1;
    if (printer->pageOrder() == QPrinter::LastPageFirst) {
        std::swap(from, to);
        step = -1;
    }
    if ((to - from) * step < 0)
        return;

    for (int pass = 0; pass < passes; ++pass) {
        if (pass > 0)
            printer->newPage();
        for (int p = from;; p += step) {
            for (int c = 0; c < copiesOfPage; ++c) {
                if (failed(printer))
                    return;
                printPage(p, pageCount, &painter, document, body);
                if (c + 1 < copiesOfPage)
                    printer->newPage();
            }
            if (p == to)
                break;
            printer->newPage();
        }
    }
}

void Report::printPage(int page, int pageCount, QPainter *painter, QTextDocument *document, const QRectF &body)
{
    const int dpi = painter->device()->logicalDpiY();
    const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
    painter->save();
    painter->translate(body.left(), body.top() - view.top());
    painter->setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(painter, context);
    painter->restore();

    painter->save();
    painter->translate(body.left(), body.top());
    painter->setClipping(false);
    const double footer = body.top() + body.height() + dpi * 0.25;
    const double halfAscent = QFontMetricsF(document->defaultFont(), painter->device()).ascent() * 0.5;
    QFont font(QStringLiteral("Helvetica"), 10);
    font.setWeight(25);
    painter->setFont(font);
    painter->setPen(QColor(QStringLiteral("gray")));

    const Decoration &decoration = decorationAt(dpi);
    const QImage &logo = page == 1 ? decoration.firstLogo : decoration.logo;
    if (!logo.isNull())
        painter->drawImage(QPoint(0, -dpi), logo);
    const QString created = QStringLiteral("Created: %1").arg(QDate::currentDate().toString(Qt::TextDate));
    const QString pages = QStringLiteral("Page %1 of %2").arg(page).arg(pageCount);
    const double baseline = footer + halfAscent;
    painter->drawText(QPointF(0, qRound(baseline)), created);
    const double width = painter->fontMetrics().horizontalAdvance(pages);
    painter->drawText(QPointF(qRound((body.width() - width) * 0.5), qRound(baseline)), pages);

    const QImage &tested = decoration.tested;
    if (!tested.isNull())
        painter->drawImage(QPoint(qRound(body.width()) - tested.width(), qRound(footer - tested.height() * 0.5)),
                           tested);
    painter->restore();
}
