// The shared tree view and the reporting check-box item, driven by keys as the
// engineer drives them.
#include "checkboxitem.h"
#include "svtreeview.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>

class TestSvTreeView : public QObject
{
    Q_OBJECT
private slots:
    void viewIsSetUpForCells();
    void tabWalksAcrossTheCellsOfARow();
    void expandingBringsTheChildrenIntoView();
    void checkBoxItemHasItsOwnType();
    void checkBoxItemReportsEveryChangeButASilentOne();
    void checkBoxItemReportsItsOwnRow();
};

namespace {

// A window with the view over a flat table of rows × 3 cells and a line edit after it,
// so that focus has somewhere else to go.
struct Table
{
    explicit Table(int rows)
    {
        for (int row = 0; row < rows; ++row) {
            QList<QStandardItem *> cells;
            for (int column = 0; column < 3; ++column)
                cells << new QStandardItem(QStringLiteral("%1,%2").arg(row).arg(column));
            model.appendRow(cells);
        }
        auto *layout = new QVBoxLayout(&window);
        view = new SvTreeView(&window);
        view->setModel(&model);
        layout->addWidget(view);
        layout->addWidget(new QLineEdit(&window));
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        view->setFocus();
    }
    QWidget window;
    QStandardItemModel model;
    SvTreeView *view;
};

} // namespace

void TestSvTreeView::viewIsSetUpForCells()
{
    SvTreeView view(nullptr);
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectItems);
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(view.alternatingRowColors());
    QVERIFY(view.tabKeyNavigation());
}

void TestSvTreeView::tabWalksAcrossTheCellsOfARow()
{
    Table table(3);
    QVERIFY(QTest::qWaitForWindowExposed(&table.window));
    table.view->setCurrentIndex(table.model.index(1, 0));
    QTest::keyClick(table.view, Qt::Key_Tab);
    QCOMPARE(table.view->currentIndex(), table.model.index(1, 1));
    QTest::keyClick(table.view, Qt::Key_Tab);
    QCOMPARE(table.view->currentIndex(), table.model.index(1, 2));
    // The last cell of a row: no wrap to the next row, and the focus stays in the view.
    QTest::keyClick(table.view, Qt::Key_Tab);
    QCOMPARE(table.view->currentIndex(), table.model.index(1, 2));
    QCOMPARE(QApplication::focusWidget(), table.view);
    QTest::keyClick(table.view, Qt::Key_Backtab);
    QCOMPARE(table.view->currentIndex(), table.model.index(1, 1));
    QTest::keyClick(table.view, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(table.view->currentIndex(), table.model.index(1, 0));
    QTest::keyClick(table.view, Qt::Key_Backtab);
    QCOMPARE(table.view->currentIndex(), table.model.index(1, 0));
    QCOMPARE(QApplication::focusWidget(), table.view);
    // Every other key is the tree view's own.
    QTest::keyClick(table.view, Qt::Key_Down);
    QCOMPARE(table.view->currentIndex(), table.model.index(2, 0));
}

void TestSvTreeView::expandingBringsTheChildrenIntoView()
{
    Table table(60);
    QVERIFY(QTest::qWaitForWindowExposed(&table.window));
    // The last row that shows whole at the bottom of the view gets children.
    int bottom = 0;
    for (int row = 0; row < table.model.rowCount(); ++row) {
        if (table.view->viewport()->rect().contains(table.view->visualRect(table.model.index(row, 0))))
            bottom = row;
    }
    QVERIFY(bottom > 2);
    QStandardItem *parent = table.model.item(bottom);
    for (int child = 0; child < 3; ++child)
        parent->appendRow(new QStandardItem(QStringLiteral("child %1").arg(child)));
    const int scrolled = table.view->verticalScrollBar()->value();

    table.view->expand(parent->index());
    const QRect shown = table.view->viewport()->rect();
    QVERIFY(table.view->verticalScrollBar()->value() > scrolled);
    for (int child = 0; child < 3; ++child)
        QVERIFY(shown.contains(table.view->visualRect(parent->child(child)->index())));
    QVERIFY(shown.contains(table.view->visualRect(parent->index())));
}

void TestSvTreeView::checkBoxItemHasItsOwnType()
{
    CheckBoxItem item(QStringLiteral("Laptop"));
    QCOMPARE(item.type(), 1001);
    QCOMPARE(item.text(), QStringLiteral("Laptop"));
}

void TestSvTreeView::checkBoxItemReportsEveryChangeButASilentOne()
{
    Table table(1);
    auto *item = new CheckBoxItem(QStringLiteral("Laptop"));
    item->setCheckable(true);
    table.model.setItem(0, 0, item);
    QSignalSpy changes(item, &CheckBoxItem::stateChanged);
    QVERIFY(QTest::qWaitForWindowExposed(&table.window));

    // The engineer ticks it (Space on the cell, as with a click on the box).
    table.view->setCurrentIndex(item->index());
    QTest::keyClick(table.view, Qt::Key_Space);
    QCOMPARE(item->checkState(), Qt::Checked);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.takeFirst(), QVariantList({0, int(Qt::Checked)}));

    item->setCheckState(Qt::Unchecked, false);
    QCOMPARE(item->checkState(), Qt::Unchecked);
    QCOMPARE(changes.count(), 0);

    // Only that one change was silent.
    QTest::keyClick(table.view, Qt::Key_Space);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.takeFirst(), QVariantList({0, int(Qt::Checked)}));
    item->setCheckState(Qt::Unchecked, true);
    QCOMPARE(changes.takeFirst(), QVariantList({0, int(Qt::Unchecked)}));
    item->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(changes.takeFirst(), QVariantList({0, int(Qt::PartiallyChecked)}));
    // Other data is no change of the box.
    item->setText(QStringLiteral("Scanner"));
    QCOMPARE(changes.count(), 0);
}

void TestSvTreeView::checkBoxItemReportsItsOwnRow()
{
    QStandardItemModel model;
    auto *item = new CheckBoxItem(QStringLiteral("Scanner"));
    item->setCheckable(true);
    model.appendRow(new QStandardItem(QStringLiteral("Laptop")));
    model.appendRow(new QStandardItem(QStringLiteral("Tablet")));
    model.appendRow(item);
    QSignalSpy changes(item, &CheckBoxItem::stateChanged);
    QVERIFY(model.setData(item->index(), int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first(), QVariantList({2, int(Qt::Checked)}));
}

QTEST_MAIN(TestSvTreeView)
#include "tst_svtreeview.moc"
