// The RF signal SLA editor on the sample project's first configuration: its table,
// and every kind of edit of each metric written to the record, or refused.
#include "app/model.h"
#include "document/config.h"
#include "document/signalsla.h"
#include "pages/slas/signalmodel.h"
#include "pages/slas/signalview.h"
#include "pages/slas/signalwidget.h"
#include "slatesthelpers.h"
#include "testcontroller.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSpinBox>

namespace {

// SV_SOURCE_DIR has to be a string literal itself, because it is joined to the path while
// compiling. No test here saves the project, so each one can change the opened records freely.
const QString examplePath = QStringLiteral(SV_SOURCE_DIR "/examples/clinic-ward.svProject");
const QString warningId = QStringLiteral("AdvancedSignalSla/InvalidSlaValueWarning");
const QString warningText =
    QStringLiteral("The entered value will not allow the SLA to be met. Reverting back to previous value.");

// Reads the record through its own getters, so a comparison with a cell does not lean on the
// model's own mapping. Column 0 and unknown columns fall through to a null string, which compares
// equal to the empty text of a blank cell.
QString slaText(const SignalSla *sla, int column)
{
    switch (column) {
    case SignalModel::MinRfSignal: return sla->minRfSignal();
    case SignalModel::TargetRfSignal: return sla->targetRfSignal();
    case SignalModel::MinCoChannelSignal: return sla->minCoChannelSignal();
    case SignalModel::TargetCoChannelSignal: return sla->targetCoChannelSignal();
    case SignalModel::MinPhyRate: return sla->minPhyRate();
    case SignalModel::TargetPhyRate: return sla->targetPhyRate();
    }
    return QString();
}

} // namespace

// QtTest runs init() and cleanup() around every test and every data row, so each starts with a new
// widget and a reopened project. Edits go in through the view's editors or the record's setters,
// and results are read back from m_sla and from the table. m_sla points into the project opened by
// init() and is fetched anew each time.
class TestSignalEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_model = new SvModel(this); }

    void init()
    {
        // The widget is made before the project is opened, and its table must be empty at that
        // point. This also holds from the second test on, when m_model still has the project of
        // the test before.
        m_widget = new SignalWidget;
        m_widget->resize(1000, 300);
        m_widget->show();
        QCOMPARE(m_widget->model()->rowCount(), 0);
        m_model->openProject(examplePath);
        m_sla = m_model->project()->firstConfig()->signalSla();
        QVERIFY(m_sla);
        // The pairs the edits below start from.
        m_sla->setMinRfSignal(QStringLiteral("-70"));
        m_sla->setTargetRfSignal(QStringLiteral("-67"));
        m_sla->setMinCoChannelSignal(QStringLiteral("10"));
        m_sla->setTargetCoChannelSignal(QStringLiteral("25"));
        m_sla->setMinPhyRate(QStringLiteral("12"));
        m_sla->setTargetPhyRate(QStringLiteral("54"));
        QVERIFY(QTest::qWaitForWindowExposed(m_widget));
        // Rebuilt from the record as it is now.
        emit m_model->projectChanged();
    }

    // Also takes down an editor that a test left open, since editors are children of the view.
    void cleanup() { delete m_widget; }

    void tableOfTheFirstConfiguration()
    {
        SignalModel *model = m_widget->model();
        // The tester checks the model when constructed and again on the model's signals; in QtTest
        // mode a broken rule counts as a failure of this test.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->signalSla(), m_sla);
        QCOMPARE(model->columnCount(), 7);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Minimum Acceptable RF\n Signal Strength (dBm)"));
        QCOMPARE(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Target\n PHY Rate (Mbps)"));
        const QStringList rows{"Signal Strength", "Co-Channel Interference", "PHY Rate"};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(model->index(row, 0).data().toString(), rows.at(row));
            QVERIFY(!(model->flags(model->index(row, 0)) & Qt::ItemIsEditable));
            for (int column = 1; column < 7; ++column) {
                // Each row owns two neighbouring columns: row 0 has 1 and 2, row 1 has 3 and 4,
                // row 2 has 5 and 6. The other metric cells must be blank and locked.
                const bool filled = column == 2 * row + 1 || column == 2 * row + 2;
                const QModelIndex index = model->index(row, column);
                QCOMPARE(index.data().toString(), filled ? slaText(m_sla, column) : QString());
                QCOMPARE(bool(model->flags(index) & Qt::ItemIsEditable), filled);
            }
        }
        QVERIFY(m_widget->view()->verticalHeader()->isHidden());
        QCOMPARE(m_widget->view()->selectionMode(), QAbstractItemView::SingleSelection);
    }

    void edits_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("warnings");
        // Kept as an int because a data row must stream exactly the type its column was declared
        // with; the Qt::Key enum would not match. The Escape rows convert for the same reason.
        const int enter = Qt::Key_Return;
        QTest::newRow("RF minimum valid") << 1 << "-80" << enter << "-80" << 0;
        // A refused entry leaves the stored value from init() and posts one warning. Here -60 is
        // above the target of -67, so -70 stays.
        QTest::newRow("RF minimum past its target") << 1 << "-60" << enter << "-70" << 1;
        QTest::newRow("RF minimum below the range") << 1 << "-101" << enter << "-70" << 1;
        QTest::newRow("RF target valid") << 2 << "-50" << enter << "-50" << 0;
        // The paired value itself is still allowed: a target of -70 with a minimum of -70 is
        // stored without a warning.
        QTest::newRow("RF target equal to minimum") << 2 << "-70" << enter << "-70" << 0;
        QTest::newRow("RF target below its minimum") << 2 << "-75" << enter << "-67" << 1;
        QTest::newRow("RF target above the range") << 2 << "5" << enter << "-67" << 1;
        // The typed -50 would be valid, as the row "RF target valid" shows, so only the key makes
        // the difference. Escape restores -67 and must not warn.
        QTest::newRow("RF target escaped") << 2 << "-50" << int(Qt::Key_Escape) << "-67" << 0;
        QTest::newRow("difference minimum valid") << 3 << "0" << enter << "0" << 0;
        QTest::newRow("difference minimum past its target") << 3 << "30" << enter << "10" << 1;
        QTest::newRow("difference target valid") << 4 << "100" << enter << "100" << 0;
        QTest::newRow("difference target above the range") << 4 << "101" << enter << "25" << 1;
        QTest::newRow("difference minimum escaped") << 3 << "20" << int(Qt::Key_Escape) << "10" << 0;
        QTest::newRow("PHY minimum valid") << 5 << "1" << enter << "1" << 0;
        QTest::newRow("PHY minimum below the range") << 5 << "0" << enter << "12" << 1;
        QTest::newRow("PHY target valid") << 6 << "540" << enter << "540" << 0;
        QTest::newRow("PHY target above the range") << 6 << "541" << enter << "54" << 1;
        QTest::newRow("PHY target below its minimum") << 6 << "11" << enter << "54" << 1;
        QTest::newRow("PHY target escaped") << 6 << "300" << int(Qt::Key_Escape) << "54" << 0;
    }

    void edits()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, stored);
        QFETCH(int, warnings);
        QSignalSpy notices(m_model->notifications(), &Notifications::notify);
        // Integer division finds the metric's row from its column: 3 gives 2 / 2 = 1 and 4 gives 3
        // / 2 = 1, the co-channel row.
        const QModelIndex index = m_widget->model()->index((column - 1) / 2, column);
        QAbstractSpinBox *editor = openEditor(m_widget->view(), index);
        QVERIFY(editor);
        typeInto(editor, typed, key);
        QCOMPARE(slaText(m_sla, column), stored);
        QCOMPARE(index.data().toString(), stored);
        const QStringList warned = noticesWithId(notices, warningId);
        QCOMPARE(warned.size(), warnings);
        // The size check above has already returned on a mismatch, so the list holds an entry
        // whenever a warning was expected.
        if (warnings)
            QCOMPARE(warned.first(), warningText);
    }

    // Every step goes to the record at once; Escape puts back the value the cell had.
    void stepsAreWrittenAndEscapeTakesThemBack()
    {
        const QModelIndex target = m_widget->model()->index(0, SignalModel::TargetRfSignal);
        QAbstractSpinBox *editor = openEditor(m_widget->view(), target);
        QVERIFY(editor);
        // The spy starts after the editor is open, so it counts only the writes made by the keys
        // below.
        QSignalSpy changed(m_sla, &SignalSla::changed);
        QTest::keyClick(editor, Qt::Key_Up);
        QCOMPARE(m_sla->targetRfSignal(), QStringLiteral("-66"));
        QTest::keyClick(editor, Qt::Key_Up);
        QCOMPARE(m_sla->targetRfSignal(), QStringLiteral("-65"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(m_sla->targetRfSignal(), QStringLiteral("-67"));
        QCOMPARE(target.data().toString(), QStringLiteral("-67"));
        // Two steps and one restoring write make three: -66, -65, then straight back to -67.
        // Escape does not walk back step by step.
        QCOMPARE(changed.count(), 3);
        QVERIFY(!m_widget->view()->indexWidget(target));

        // The next edit starts afresh.
        editor = openEditor(m_widget->view(), target);
        // The old editor is gone, so the pointer was fetched again. One step down from the
        // restored -67 gives -68, still above the minimum of -70, and Return keeps it.
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(m_sla->targetRfSignal(), QStringLiteral("-68"));
        QCOMPARE(target.data().toString(), QStringLiteral("-68"));
    }

    void editorRangeFollowsThePairedCell()
    {
        QAbstractSpinBox *editor = openEditor(m_widget->view(), m_widget->model()->index(0, SignalModel::TargetRfSignal));
        auto *spin = qobject_cast<QSpinBox *>(editor);
        QVERIFY(spin);
        // The lower bound is the minimum stored in the neighbouring cell, -70 from init(), while 0
        // is the top of the range. The cast is needed because QAbstractSpinBox has no minimum() or
        // maximum().
        QCOMPARE(spin->minimum(), -70);
        QCOMPARE(spin->maximum(), 0);
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    void emptyCellIsNotEditable()
    {
        // The record is emptied behind the table's back, so projectChanged is sent to rebuild it.
        // The index is taken only afterwards, since a rebuild can invalidate older ones.
        m_sla->setMinPhyRate(QString());
        emit m_model->projectChanged();
        const QModelIndex index = m_widget->model()->index(2, SignalModel::MinPhyRate);
        QCOMPARE(index.data().toString(), QString());
        QVERIFY(!(index.flags() & Qt::ItemIsEditable));
    }

    void newProjectReplacesTheTable()
    {
        m_model->createProject();
        SignalSla *fresh = m_model->project()->firstConfig()->signalSla();
        // From here m_sla belongs to the previous project, so only its address is compared and it
        // is not read.
        QVERIFY(fresh != m_sla);
        QCOMPARE(m_widget->model()->signalSla(), fresh);
        QCOMPARE(m_widget->model()->rowCount(), 3);
        QCOMPARE(m_widget->model()->index(0, 2).data().toString(), fresh->targetRfSignal());
    }

private:
    // A child of the test object, shared by all tests. The widget is owned by the test and deleted
    // in cleanup(); the SLA belongs to the project and must not be deleted here.
    SvModel *m_model = nullptr;
    SignalWidget *m_widget = nullptr;
    SignalSla *m_sla = nullptr;
};

SV_PAGE_TEST_MAIN(TestSignalEditor)
#include "tst_signaleditor.moc"
