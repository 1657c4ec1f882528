// The SLA pair editors in a real view: the range narrowed by the paired cell, typed
// numbers checked when editing ends, and exactly one report of a refused number.
#include "slaspinbox.h"
#include "slaspinboxdelegate.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// One row of an SLA table: the pair in columns 1 and 2.
struct SlaRow
{
    // The model is declared before the view, so the view that points to it is destroyed first.
    QStandardItemModel model{1, 3};
    QTableView view;

    SlaRow(const QString &first, const QString &second)
    {
        model.setData(model.index(0, 0), "metric");
        model.setData(model.index(0, 1), first);
        model.setData(model.index(0, 2), second);
        view.setModel(&model);
        view.show();
    }

    // The editor comes from the delegate installed on the view, so setItemDelegate must have run
    // before this call. The search returns the first spin box found under the view, or null if
    // there is none, so a row is meant to have one editor open at a time.
    QAbstractSpinBox *open(int column)
    {
        view.edit(model.index(0, column));
        return view.findChild<QAbstractSpinBox *>();
    }

    // Types over the editor's text as a person would and presses Enter.
    void type(QAbstractSpinBox *editor, const QString &text)
    {
        editor->setFocus();
        // With the old number selected, the first typed character replaces it; otherwise the keys
        // would be added to the text already there.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Refusals are reported from the event loop, not during the key press, so callers can read
        // counts and the stored cell only after this.
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestSlaDelegates : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the pair's starting texts, the delegate's bounds, the edited column and what
    // is typed, then the range, cell text and number of refusals expected. Column 1 may run from
    // the lower bound to the value in column 2, and column 2 from the value in column 1 to the
    // upper bound.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expectedMinimum");
        QTest::addColumn<int>("expectedMaximum");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("refusals");

        // RF signal: bounds -100..0, minimum -80, target -67.
        QTest::newRow("minimum in range") << "-80"
                                          << "-67" << -100 << 0 << 1 << "-90" << -100 << -67 << "-90" << 0;
        // -50 lies within -100..0 but above the paired -67, so the cell keeps -80 and one refusal
        // is reported.
        QTest::newRow("minimum above its target") << "-80"
                                                  << "-67" << -100 << 0 << 1 << "-50" << -100 << -67 << "-80" << 1;
        QTest::newRow("minimum below the bounds") << "-80"
                                                  << "-67" << -100 << 0 << 1 << "-101" << -100 << -67 << "-80" << 1;
        // For column 2 the pair sets the lower end instead: -90 is within the bounds but under
        // -80.
        QTest::newRow("target below its minimum") << "-80"
                                                  << "-67" << -100 << 0 << 2 << "-90" << -80 << 0 << "-67" << 1;
        QTest::newRow("target in range") << "-80"
                                         << "-67" << -100 << 0 << 2 << "-70" << -80 << 0 << "-70" << 0;
        // The ends of the range are included, so both cells may hold -80.
        QTest::newRow("target equal to minimum") << "-80"
                                                 << "-67" << -100 << 0 << 2 << "-80" << -80 << 0 << "-80" << 0;
        // Call length 1..540 s: three digits past the top are refused, not cut to two.
        QTest::newRow("three digits past the top") << "1"
                                                   << "30" << 1 << 540 << 2 << "600" << 1 << 540 << "30" << 1;
        QTest::newRow("three digits in range") << "1"
                                               << "30" << 1 << 540 << 2 << "500" << 1 << 540 << "500" << 0;
        // Lower is better: target loss 1 in the minimum column, maximum acceptable loss 5.
        QTest::newRow("target loss within the maximum") << "1"
                                                        << "5" << 0 << 100 << 1 << "4" << 0 << 5 << "4" << 0;
        // The rule does not depend on which column holds the better value: column 1 still may not
        // exceed column 2, so 6 is refused against 5 although the bounds reach 100.
        QTest::newRow("target loss above the maximum") << "1"
                                                       << "5" << 0 << 100 << 1 << "6" << 0 << 5 << "1" << 1;
        QTest::newRow("maximum loss from the target up") << "1"
                                                         << "5" << 0 << 100 << 2 << "100" << 1 << 100 << "100" << 0;
        // An empty paired cell bounds the range at 0.
        QTest::newRow("empty target") << "-80"
                                      << "" << -100 << 0 << 1 << "-1" << -100 << 0 << "-1" << 0;
    }

    void typedNumbers()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, lower);
        QFETCH(int, upper);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, expectedMinimum);
        QFETCH(int, expectedMaximum);
        QFETCH(QString, stored);
        QFETCH(int, refusals);

        SlaRow row(first, second);
        // The last two arguments are the columns of the pair and must match where SlaRow puts the
        // two values.
        auto *delegate = new SlaSpinBoxDelegate(&row.view, lower, upper, 1, {}, {}, true, 1, 2);
        row.view.setItemDelegate(delegate);
        QSignalSpy refused(delegate, &SlaSpinBoxDelegate::invalidInput);
        // Every value caught here is compared with the final cell text at the end, so a partial
        // number must not be reported: on the way to 500, both 5 and 50 are in range and would
        // fail the row. No report at all also passes.
        QSignalSpy values(delegate, &SlaSpinBoxDelegate::onValueChanged);

        auto *editor = qobject_cast<SlaSpinBox *>(row.open(column));
        QVERIFY(editor);
        // The range is read before typing, because Enter ends the edit.
        QCOMPARE(editor->minimum(), expectedMinimum);
        QCOMPARE(editor->maximum(), expectedMaximum);
        row.type(editor, typed);
        QCOMPARE(refused.count(), refusals);
        QCOMPARE(row.model.data(row.model.index(0, column)).toString(), stored);
        // A refused number never reaches the SLA.
        for (const QList<QVariant> &value : qAsConst(values))
            QCOMPARE(value.at(0).toString(), stored);
    }

    // The keys are sent here step by step, not through SlaRow::type, because that helper processes
    // events at its end and the count of 0 before them could not be seen.
    void endingTwiceReportsOnce()
    {
        SlaRow row("-80", "-67");
        auto *delegate = new SlaSpinBoxDelegate(&row.view, -100, 0, 1, {}, {}, true, 1, 2);
        row.view.setItemDelegate(delegate);
        QSignalSpy refused(delegate, &SlaSpinBoxDelegate::invalidInput);
        auto *editor = row.open(1);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, "-50");
        QTest::keyClick(editor, Qt::Key_Return);
        // The focus leaving afterwards ends the edit once more.
        emit editor->editingFinished();
        // Reported once the editor's events are over: the view may answer with a box.
        QCOMPARE(refused.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(refused.count(), 1);
        // The refused -50 is gone from the editor too, which shows the cell's -80 again. The cast
        // is needed because QAbstractSpinBox has no value().
        QCOMPARE(static_cast<QSpinBox *>(editor)->value(), -80);
    }

    void stepsArePassedOnAtOnce()
    {
        SlaRow row("-80", "-67");
        auto *delegate = new SlaSpinBoxDelegate(&row.view, -100, 0, 1, {}, {}, true, 1, 2);
        row.view.setItemDelegate(delegate);
        QSignalSpy values(delegate, &SlaSpinBoxDelegate::onValueChanged);
        auto *editor = row.open(1);
        // Neither Enter nor event processing follows, so the report has to come straight from the
        // step: -80 plus a step of 1 gives -79.
        QTest::keyClick(editor, Qt::Key_Up);
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.at(0).at(0).toInt(), -79);
        // Stepping stops at the paired value.
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(editor, Qt::Key_Up);
        // From -79, twelve more steps reach -67 and the other eight change nothing.
        QCOMPARE(static_cast<QSpinBox *>(editor)->value(), -67);
    }

    void realNumbers_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        // Expected values are written as 10.0 rather than 10, since QtTest requires each value to
        // have the type of its column.
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("refusals");
        // Jitter: target 10 ms, maximum acceptable 30 ms, bounds 0..100 (lower is better).
        QTest::newRow("target below maximum") << 1 << "12.5" << 12.5 << 0;
        // 31 is inside 0..100 but above the paired 30, so the cell stays at 10.
        QTest::newRow("target above maximum") << 1 << "31" << 10.0 << 1;
        QTest::newRow("maximum below target") << 2 << "9.5" << 30.0 << 1;
        // Here the upper bound of 100 refuses the number, as the pair limits column 2 only from
        // below.
        QTest::newRow("maximum past the bounds") << 2 << "100.5" << 30.0 << 1;
        QTest::newRow("maximum in range") << 2 << "99" << 99.0 << 0;
    }

    void realNumbers()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(int, refusals);
        SlaRow row("10", "30");
        auto *delegate = new SlaDoubleSpinBoxDelegate(&row.view, 0, 100, 0.5, {}, {}, true, 1, 2);
        row.view.setItemDelegate(delegate);
        QSignalSpy refused(delegate, &SlaDoubleSpinBoxDelegate::invalidInput);
        auto *editor = qobject_cast<SlaDoubleSpinBox *>(row.open(column));
        QVERIFY(editor);
        row.type(editor, typed);
        QCOMPARE(refused.count(), refusals);
        // Compared as numbers, so a cell still holding the starting text "10" matches 10.0.
        QCOMPARE(row.model.data(row.model.index(0, column)).toDouble(), stored);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestSlaDelegates)
#include "tst_sladelegates.moc"
