/*
 * Checks the default background grid by sampling one pixel of each kind, and checks that a caller
 * may paint on the image it receives without changing the grid handed out later.
 */
#include "defaults.h"

#include <QPainter>
#include <QtTest>

class TestGrid : public QObject
{
    Q_OBJECT
private slots:
    void pixels_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("between lines") << QPoint(5, 5) << QColor(Qt::white);
        QTest::newRow("minor line") << QPoint(5, 10) << QColor(Qt::lightGray);
        QTest::newRow("major line") << QPoint(50, 100) << QColor(Qt::gray);
        QTest::newRow("border") << QPoint(1, 300) << QColor(Qt::gray);
    }
    void pixels()
    {
        QFETCH(QPoint, pixel);
        QFETCH(QColor, colour);
        const QImage grid = Defaults().grid();
        QCOMPARE(grid.size(), QSize(800, 600));
        QCOMPARE(grid.format(), QImage::Format_RGB32);
        QCOMPARE(QColor(grid.pixel(pixel)), colour);
    }

    void copiesAreIndependent()
    {
        Defaults defaults;
        QCOMPARE(defaults.objectName(), QStringLiteral("defaults"));
        // Images share their pixels until one is written to; painting has to detach this copy, or
        // the next grid() would come back red.
        QImage copy = defaults.grid();
        {
            // The inner block ends the painter before its image is read.
            QPainter painter(&copy);
            painter.fillRect(copy.rect(), Qt::red);
        }
        QCOMPARE(QColor(defaults.grid().pixel(5, 5)), QColor(Qt::white));
        QCOMPARE(QColor(copy.pixel(5, 5)), QColor(Qt::red));
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
