// The list delegate: its sorted list, the editor opened on the cell's entry, every
// change of the open editor reported at once, the choice written on commit.
#include "listdelegate.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

class TestListDelegate : public QObject
{
    Q_OBJECT

private slots:
    void theListStaysSortedAndUnique()
    {
        ListDelegate delegate;
        delegate.updateList({"b", "a", "C"});
        QCOMPARE(delegate.items(), QStringList({"C", "a", "b"}));
        delegate.addItem("B");
        delegate.addItem("a");
        QCOMPARE(delegate.items(), QStringList({"B", "C", "a", "b"}));
        delegate.removeItem("C");
        delegate.removeItem("missing");
        QCOMPARE(delegate.items(), QStringList({"B", "a", "b"}));
    }

    void theEditorOpensOnTheCellAndReportsEachChange()
    {
        QStandardItemModel model(2, 1);
        model.setData(model.index(0, 0), "Laptop");
        model.setData(model.index(1, 0), "Unknown");
        QTableView view;
        view.setModel(&model);
        ListDelegate delegate;
        delegate.updateList({"Phone", "Laptop", "Scanner"});
        view.setItemDelegate(&delegate);
        view.show();
        QSignalSpy values(&delegate, &ListDelegate::valueChanged);

        view.edit(model.index(0, 0));
        auto *box = view.findChild<QComboBox *>();
        QVERIFY(box);
        QCOMPARE(box->currentText(), QStringLiteral("Laptop"));
        QCOMPARE(values.count(), 0);
        box->setCurrentIndex(box->findText("Scanner"));
        box->setCurrentIndex(box->findText("Phone"));
        QCOMPARE(values.count(), 2);
        QCOMPARE(values.at(0).at(0).toString(), QStringLiteral("Scanner"));
        QCOMPARE(values.at(1).at(0).toString(), QStringLiteral("Phone"));
        // Nothing is written before the edit is committed.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Laptop"));
        delegate.setModelData(box, &model, model.index(0, 0));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Phone"));

        // A cell whose text is not in the list opens with nothing chosen.
        delegate.setEditorData(box, model.index(1, 0));
        QCOMPARE(box->currentIndex(), -1);
    }
};

QTEST_MAIN(TestListDelegate)
#include "tst_listdelegate.moc"
