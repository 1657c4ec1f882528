// The column editors, opened, typed into and committed in a real view.
#include "comboboxdelegate.h"
#include "doublespinboxdelegate.h"
#include "lineeditdelegate.h"
#include "spinboxdelegate.h"
#include "svtreeview.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>

// Qt Test calls init and cleanup around each test and around each row of a _data table, so no
// model, view or delegate carries over. Tests that need an editor give a delegate to m_view; those
// that look only at a delegate's own value or list build one on the stack, without a view.
class TestDelegates : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lineEditKeepsToItsLength();
    void spinBoxWritesTheNumberAsShown_data();
    void spinBoxWritesTheNumberAsShown();
    void spinBoxReportsEachStepAndTheEnd();
    void spinBoxWithoutEachChangeStaysQuiet();
    void spinBoxRangeClampsTheValue_data();
    void spinBoxRangeClampsTheValue();
    void spinBoxRangeLeavesAnOpenEditorAlone();
    void doubleSpinBoxWritesTheBareNumber();
    void doubleSpinBoxReports_data();
    void doubleSpinBoxReports();
    void doubleSpinBoxRangeClampsTheValue();
    void escapeTakesBackTheStepsReported_data();
    void escapeTakesBackTheStepsReported();
    void comboBoxListOrder_data();
    void comboBoxListOrder();
    void comboBoxRenamesAndRemoves();
    void comboBoxOpensOnTheCellsEntry_data();
    void comboBoxOpensOnTheCellsEntry();
    void comboBoxReportsChoicesAndTyping();

private:
    // Opens the cell's editor as a double click would and gives it.
    template <typename Editor> Editor *open(int row = 0)
    {
        // edit() creates and loads the editor before it returns, so indexWidget finds it at once.
        // The result is null when the delegate made a widget of another type.
        const QModelIndex index = m_model->index(row, 0);
        m_view->setCurrentIndex(index);
        m_view->edit(index);
        return qobject_cast<Editor *>(m_view->indexWidget(index));
    }
    // Types the text over the editor's whole text and presses Return.
    void typeAndCommit(QWidget *editor, const QString &text)
    {
        // In a spin box this selects the number without its suffix, so typing 35 over "20 ms"
        // leaves "35 ms".
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // On Return, Qt's delegate queues the commit and the closing of the editor; the cell
        // changes only once the event loop has run.
        QCoreApplication::processEvents();
    }
    QString cell(int row = 0) const { return m_model->index(row, 0).data().toString(); }

    QStandardItemModel *m_model = nullptr;
    SvTreeView *m_view = nullptr;
};

void TestDelegates::init()
{
    // More than one row, so that a test can open a second editor in another cell.
    m_model = new QStandardItemModel(3, 1);
    m_view = new SvTreeView(nullptr);
    m_view->setModel(m_model);
    m_view->resize(400, 200);
    m_view->show();
    // Editors end their editing on focus changes too, and those need an active window.
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestDelegates::cleanup()
{
    // The view goes before the model it shows, and takes along the delegates that were created
    // with it as their parent.
    delete m_view;
    delete m_model;
}

void TestDelegates::lineEditKeepsToItsLength()
{
    auto *delegate = new LineEditDelegate(m_view, 8);
    m_view->setItemDelegate(delegate);
    QSignalSpy texts(delegate, &LineEditDelegate::onTextChanged);
    m_model->setData(m_model->index(0, 0), QStringLiteral("Ward"));
    auto *edit = open<QLineEdit>();
    QVERIFY(edit);
    QCOMPARE(edit->parentWidget(), m_view->viewport());
    QCOMPARE(edit->text(), QStringLiteral("Ward"));
    QCOMPARE(edit->maxLength(), 8);
    // Ten characters against a limit of eight: the last two keys have no effect, and both the cell
    // and the report get "North wi".
    typeAndCommit(edit, QStringLiteral("North wing"));
    QCOMPARE(cell(), QStringLiteral("North wi"));
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.last().at(0).toString(), QStringLiteral("North wi"));
}

// "opened" is the number the editor must start with, in a range of 1 to 100. An empty "typed"
// means that only Return is pressed, which shows what an untouched editor writes back.
void TestDelegates::spinBoxWritesTheNumberAsShown_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("special");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("opened");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("plain") << "" << "" << "20" << 20 << "35" << "35";
    QTest::newRow("suffix") << " ms" << "" << "20 ms" << 20 << "35" << "35 ms";
    QTest::newRow("suffix, left as it was") << " ms" << "" << "20 ms" << 20 << "" << "20 ms";
    // "many" converts to 0, which the box raises to its minimum of 1; Return then writes that 1
    // over the text.
    QTest::newRow("not a number") << "" << "" << "many" << 1 << "" << "1";
    // cellValue reads the special text as the minimum, so the editor opens at 1 and not at a
    // failed conversion's 0.
    QTest::newRow("special value") << "" << "Auto" << "Auto" << 1 << "40" << "40";
    // Typing the minimum makes the box show "Auto" in place of "1 %", and the shown text is what
    // gets written.
    QTest::newRow("to the special value") << " %" << "Auto" << "50 %" << 50 << "1" << "Auto";
}

void TestDelegates::spinBoxWritesTheNumberAsShown()
{
    QFETCH(QString, suffix);
    QFETCH(QString, special);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    m_view->setItemDelegate(new SpinBoxDelegate(m_view, 1, 100, 1, suffix, special, false));
    m_model->setData(m_model->index(0, 0), before);
    auto *spin = open<QSpinBox>();
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 100);
    QCOMPARE(spin->suffix(), suffix);
    QCOMPARE(spin->specialValueText(), special);
    // Compares with the row's "opened" column directly, which is why that column is not fetched
    // above.
    QTEST(spin->value(), "opened");
    if (typed.isEmpty()) {
        QTest::keyClick(spin, Qt::Key_Return);
        QCoreApplication::processEvents();
    } else {
        typeAndCommit(spin, typed);
    }
    QTEST(cell(), "after");
}

void TestDelegates::spinBoxReportsEachStepAndTheEnd()
{
    auto *delegate = new SpinBoxDelegate(m_view, 0, 100, 5, QString(), QString(), true);
    m_view->setItemDelegate(delegate);
    m_model->setData(m_model->index(0, 0), QStringLiteral("20"));
    QSignalSpy values(delegate, &SpinBoxDelegate::onValueChanged);
    auto *spin = open<QSpinBox>();
    QCOMPARE(spin->singleStep(), 5);
    QCOMPARE(values.count(), 0); // opening is no change
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(values.count(), 1);
    // Taking the 25 out leaves the list below to start with the typed values.
    QCOMPARE(values.takeFirst().at(0).toInt(), 25);
    typeAndCommit(spin, QStringLiteral("35"));
    QList<int> reported;
    for (const QVariantList &each : values)
        reported << each.at(0).toInt();
    QVERIFY2(reported.size() >= 3, qPrintable(QString::number(reported.size())));
    // This box follows the keyboard: 3 is reported after the first key, 35 after the second, and
    // 35 once more from finishEditing on Return.
    QCOMPARE(reported.mid(0, 3), QList<int>({3, 35, 35}));
    // The closing editor may end its editing again when it loses the focus; that may only repeat
    // 35.
    for (int each : reported.mid(3))
        QCOMPARE(each, 35);
    QCOMPARE(delegate->value(), 35);
    QCOMPARE(cell(), QStringLiteral("35"));
}

void TestDelegates::escapeTakesBackTheStepsReported_data()
{
    QTest::addColumn<bool>("real");
    QTest::addColumn<int>("steps");
    QTest::newRow("whole, stepped") << false << 2;
    QTest::newRow("whole, not stepped") << false << 0;
    QTest::newRow("real, stepped") << true << 3;
}

// Whoever wrote each reported step through has the value of the cell again after
// Escape, and the closing editor reports nothing more.
void TestDelegates::escapeTakesBackTheStepsReported()
{
    QFETCH(bool, real);
    QFETCH(int, steps);
    m_model->setData(m_model->index(0, 0), QStringLiteral("20"));
    // Both kinds report each change; without that, Escape would restore the delegate's value
    // without reporting it.
    QAbstractItemDelegate *delegate = real ? static_cast<QAbstractItemDelegate *>(
                                                 new DoubleSpinBoxDelegate(m_view, 0, 100, 0.5, {}, {}, true))
                                           : new SpinBoxDelegate(m_view, 0, 100, 5, {}, {}, true);
    m_view->setItemDelegate(delegate);
    double record = 20;
    if (real)
        connect(static_cast<DoubleSpinBoxDelegate *>(delegate), &DoubleSpinBoxDelegate::onValueChanged, this,
                [&](double value) { record = value; });
    else
        connect(static_cast<SpinBoxDelegate *>(delegate), &SpinBoxDelegate::onValueChanged, this,
                [&](int value) { record = value; });
    QWidget *editor = real ? static_cast<QWidget *>(open<QDoubleSpinBox>()) : open<QSpinBox>();
    QVERIFY(editor);
    for (int step = 0; step < steps; ++step)
        QTest::keyClick(editor, Qt::Key_Up);
    QCOMPARE(record, 20 + steps * (real ? 0.5 : 5));
    // Attached after the steps, so it counts only what Escape causes. The signal is named by
    // string because the base class pointer knows no onValueChanged.
    QSignalSpy reported(delegate, real ? SIGNAL(onValueChanged(double)) : SIGNAL(onValueChanged(int)));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // processEvents alone can leave the closed editor waiting for its deletion. Deleting it here
    // means that anything it still reported on the way out would be counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(record, 20.0);
    // eventFilter reports the old value only when it differs from the current one, so an editor
    // that was never stepped gives no report.
    QCOMPARE(reported.count(), steps ? 1 : 0);
    QCOMPARE(cell(), QStringLiteral("20"));
    QVERIFY(!m_view->indexWidget(m_model->index(0, 0)));
}

void TestDelegates::spinBoxWithoutEachChangeStaysQuiet()
{
    auto *delegate = new SpinBoxDelegate(m_view, 0, 100, 1, QString(), QString(), false);
    m_view->setItemDelegate(delegate);
    QSignalSpy values(delegate, &SpinBoxDelegate::onValueChanged);
    // The empty cell opens at 0. Typing brings the delegate's value to 42 through takeValue, which
    // stores it but, with reportEachChange off, emits nothing.
    typeAndCommit(open<QSpinBox>(), QStringLiteral("42"));
    QCOMPARE(cell(), QStringLiteral("42"));
    QCOMPARE(delegate->value(), 42);
    QCOMPARE(values.count(), 0);
}

// "call" is a small command for the test below: "range" with or without two bounds, "min" with one
// or "max" with one. "value" is held before the call, "clamped" after it.
void TestDelegates::spinBoxRangeClampsTheValue_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("clamped");
    QTest::newRow("below the range") << 5 << "range 10 20" << 10;
    QTest::newRow("above the range") << 25 << "range 10 20" << 20;
    QTest::newRow("inside the range") << 15 << "range 10 20" << 15;
    // Without bounds setRange uses its default arguments, 0 and 99, so 150 comes down to 99.
    QTest::newRow("default range") << 150 << "range" << 99;
    QTest::newRow("raised minimum") << 5 << "min 8" << 8;
    QTest::newRow("minimum below") << 5 << "min 2" << 5;
    QTest::newRow("lowered maximum") << 50 << "max 30" << 30;
    QTest::newRow("maximum above") << 50 << "max 60" << 50;
}

void TestDelegates::spinBoxRangeClampsTheValue()
{
    QFETCH(int, value);
    QFETCH(QString, call);
    SpinBoxDelegate delegate(nullptr, 0, 1000, 1, QString(), QString(), false);
    // The slot is protected, so it is invoked by name. takeValue stores the number as given,
    // without looking at the range.
    QVERIFY(QMetaObject::invokeMethod(&delegate, "valueChanged", Q_ARG(int, value)));
    QCOMPARE(delegate.value(), value);
    const QStringList words = call.split(QLatin1Char(' '));
    // "range 10 20" splits into three words and passes both bounds; "range" alone invokes setRange
    // with no arguments, which the meta-object offers because both parameters have defaults.
    if (words.first() == QLatin1String("range") && words.size() == 3)
        QVERIFY(QMetaObject::invokeMethod(&delegate, "setRange", Q_ARG(int, words.at(1).toInt()),
                                          Q_ARG(int, words.at(2).toInt())));
    else if (words.first() == QLatin1String("range"))
        QVERIFY(QMetaObject::invokeMethod(&delegate, "setRange"));
    else if (words.first() == QLatin1String("min"))
        delegate.setMin(words.at(1).toInt());
    else
        delegate.setMax(words.at(1).toInt());
    QTEST(delegate.value(), "clamped");
}

void TestDelegates::spinBoxRangeLeavesAnOpenEditorAlone()
{
    auto *delegate = new SpinBoxDelegate(m_view, 0, 100, 1, QString(), QString(), false);
    m_view->setItemDelegate(delegate);
    auto *spin = open<QSpinBox>();
    // This moves the delegate's own value from 0 to 10, but the open box received its range in
    // createEditor and keeps 0 to 100.
    delegate->setRange(10, 20);
    QCOMPARE(spin->maximum(), 100);
    // 70 lies outside the delegate's new range and inside the editor's, so it is accepted and
    // written.
    typeAndCommit(spin, QStringLiteral("70"));
    QCOMPARE(cell(), QStringLiteral("70"));
    // The next editor takes the new range.
    QCOMPARE(open<QSpinBox>(1)->maximum(), 20);
}

void TestDelegates::doubleSpinBoxWritesTheBareNumber()
{
    m_view->setItemDelegate(new DoubleSpinBoxDelegate(m_view, 0, 10, 0.5, QStringLiteral(" s"), QString(), false));
    m_model->setData(m_model->index(0, 0), 1.5);
    auto *spin = open<QDoubleSpinBox>();
    QVERIFY(spin);
    QCOMPARE(spin->value(), 1.5);
    QCOMPARE(spin->suffix(), QStringLiteral(" s"));
    QCOMPARE(spin->singleStep(), 0.5);
    typeAndCommit(spin, QStringLiteral("2.25"));
    const QVariant written = m_model->index(0, 0).data(Qt::EditRole);
    // The text "2.25" would also convert to 2.25, so only the type shows that the number itself
    // was written, without the suffix.
    QCOMPARE(written.userType(), int(QMetaType::Double));
    QCOMPARE(written.toDouble(), 2.25);
}

// Three steps of 0.5 from 2.0. With each change reported, 2.5, 3.0 and 3.5 are heard as they
// happen; otherwise only the settled 3.5, from finishEditing.
void TestDelegates::doubleSpinBoxReports_data()
{
    QTest::addColumn<bool>("reportEachChange");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("each change") << true << QList<double>({2.5, 3.0, 3.5});
    QTest::newRow("at the end") << false << QList<double>({3.5});
}

void TestDelegates::doubleSpinBoxReports()
{
    QFETCH(bool, reportEachChange);
    QFETCH(QList<double>, expected);
    auto *delegate = new DoubleSpinBoxDelegate(m_view, 0, 10, 0.5, QString(), QString(), reportEachChange);
    m_view->setItemDelegate(delegate);
    m_model->setData(m_model->index(0, 0), 2.0);
    QSignalSpy values(delegate, &DoubleSpinBoxDelegate::onValueChanged);
    auto *spin = open<QDoubleSpinBox>();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Return);
    QCoreApplication::processEvents();
    QList<double> reported;
    for (const QVariantList &each : values)
        reported << each.at(0).toDouble();
    // The end of editing may be heard twice (Return, then the editor losing focus); it
    // adds no other value.
    QVERIFY2(reported.mid(0, expected.size()) == expected, qPrintable(QVariant::fromValue(reported).toString()));
    for (double each : reported.mid(expected.size()))
        QCOMPARE(each, 3.5);
    // A delegate that reports each change adds nothing at the end, however often the end is heard,
    // so here the count is exact.
    if (reportEachChange)
        QCOMPARE(reported.size(), 3);
    QCOMPARE(m_model->index(0, 0).data(Qt::EditRole).toDouble(), 3.5);
}

// One delegate is followed through several calls: 5.5 is raised to 10, a new 25 is lowered to 20,
// and the smaller maximum takes that to 12.5.
void TestDelegates::doubleSpinBoxRangeClampsTheValue()
{
    DoubleSpinBoxDelegate delegate(nullptr, 0, 100, 1, QString(), QString(), false);
    QVERIFY(QMetaObject::invokeMethod(&delegate, "valueChanged", Q_ARG(double, 5.5)));
    delegate.setRange(10, 20);
    QCOMPARE(delegate.value(), 10.0);
    QVERIFY(QMetaObject::invokeMethod(&delegate, "valueChanged", Q_ARG(double, 25.0)));
    delegate.setRange(10, 20);
    QCOMPARE(delegate.value(), 20.0);
    delegate.setMax(12.5);
    QCOMPARE(delegate.value(), 12.5);
    // setMin compares the value with the new minimum alone, so 12.5 becomes 13 although the
    // maximum is still 12.5.
    delegate.setMin(13);
    QCOMPARE(delegate.value(), 13.0);
}

// "held" is the list expected after setItems on a delegate whose default text is "Generic". With
// defaultFirst that text leads the list whatever the order of the rest.
void TestDelegates::comboBoxListOrder_data()
{
    QTest::addColumn<bool>("defaultFirst");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("held");
    const QStringList given{"Scanner", "Generic", "Laptop"};
    QTest::newRow("default first, sorted") << true << true << given << QStringList({"Generic", "Laptop", "Scanner"});
    // Only "Generic" moves to the front; "Scanner" and "Laptop" keep the order they were given in.
    QTest::newRow("default first") << true << false << given << QStringList({"Generic", "Scanner", "Laptop"});
    QTest::newRow("sorted") << false << true << given << QStringList({"Generic", "Laptop", "Scanner"});
    QTest::newRow("as given") << false << false << given << given;
    // The given list lacks "Generic", and the delegate is expected to put it in.
    QTest::newRow("default added") << true << true << QStringList({"Tablet", "Laptop"})
                                   << QStringList({"Generic", "Laptop", "Tablet"});
    // Capitals sort before small letters, so "laptop" ends up behind "Tablet".
    QTest::newRow("case-sensitive sort") << false << true << QStringList({"laptop", "Tablet", "Laptop"})
                                         << QStringList({"Laptop", "Tablet", "laptop"});
}

void TestDelegates::comboBoxListOrder()
{
    QFETCH(bool, defaultFirst);
    QFETCH(bool, sorted);
    QFETCH(QStringList, given);
    ComboBoxDelegate delegate(nullptr, defaultFirst, QStringLiteral("Generic"), sorted, false);
    delegate.setItems(given);
    QTEST(delegate.items(), "held");
}

void TestDelegates::comboBoxRenamesAndRemoves()
{
    ComboBoxDelegate delegate(nullptr, false, QString(), false, false);
    delegate.setItems({"Laptop", "Scanner", "Laptop"});
    // Of two equal entries only the first takes the new name; the second "Laptop" stays.
    delegate.renameItem(QStringLiteral("Laptop"), QStringLiteral("Notebook"));
    QCOMPARE(delegate.items(), QStringList({"Notebook", "Scanner", "Laptop"}));
    // Renaming a text that is not in the list must neither add the new name nor change the order.
    delegate.renameItem(QStringLiteral("Phone"), QStringLiteral("Handset"));
    QCOMPARE(delegate.items(), QStringList({"Notebook", "Scanner", "Laptop"}));
    // Removal compares case too: "scanner" matches nothing, and the exact text is needed to take
    // the entry out.
    delegate.removeItem(QStringLiteral("scanner"));
    QCOMPARE(delegate.items(), QStringList({"Notebook", "Scanner", "Laptop"}));
    delegate.removeItem(QStringLiteral("Scanner"));
    QCOMPARE(delegate.items(), QStringList({"Notebook", "Laptop"}));
}

// A text that matches no entry exactly opens on the default. Since Return then commits the shown
// entry, a cell holding "Phone" ends up holding "Generic".
void TestDelegates::comboBoxOpensOnTheCellsEntry_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("opened");
    QTest::newRow("in the list") << "Scanner" << "Scanner";
    QTest::newRow("not in the list") << "Phone" << "Generic";
    QTest::newRow("other case") << "scanner" << "Generic";
}

void TestDelegates::comboBoxOpensOnTheCellsEntry()
{
    QFETCH(QString, before);
    QFETCH(QString, opened);
    auto *delegate = new ComboBoxDelegate(m_view, true, QStringLiteral("Generic"), true, false);
    delegate->setItems({"Scanner", "Laptop"});
    m_view->setItemDelegate(delegate);
    m_model->setData(m_model->index(0, 0), before);
    auto *box = open<QComboBox>();
    QVERIFY(box);
    QVERIFY(!box->isEditable());
    // The two given texts plus the default one.
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentText(), opened);
    // Committed without a choice: the entry it opened on.
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(cell(), opened);
}

void TestDelegates::comboBoxReportsChoicesAndTyping()
{
    auto *delegate = new ComboBoxDelegate(m_view, false, QString(), false, true);
    delegate->setItems({"Laptop", "Scanner", "Tablet"});
    m_view->setItemDelegate(delegate);
    m_model->setData(m_model->index(0, 0), QStringLiteral("Laptop"));
    QSignalSpy values(delegate, &ComboBoxDelegate::onValueChanged);
    auto *box = open<QComboBox>();
    QVERIFY(box->isEditable());
    // No validator, so a text outside the list can be typed and committed, as "Ph" is below.
    QVERIFY(!box->validator());
    QCOMPARE(values.count(), 0);
    // A choice made by code is expected to be reported just like one made by the user.
    box->setCurrentIndex(1);
    // An editable box hears the choice as a choice and as its new text.
    QVERIFY(!values.isEmpty());
    for (const QVariantList &each : values)
        QCOMPARE(each.at(0).toString(), QStringLiteral("Scanner"));
    // Leaves only the reports of typing for the count below.
    values.clear();
    QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    // No entry begins with "P", so the box's completion has nothing to add, and two keys give at
    // least two reports, "P" and "Ph".
    QTest::keyClicks(box->lineEdit(), QStringLiteral("Ph"));
    QVERIFY(values.count() >= 2);
    QCOMPARE(values.last().at(0).toString(), QStringLiteral("Ph"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(cell(), QStringLiteral("Ph"));
}

// Supplies main with the application object that widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestDelegates)
#include "tst_delegates.moc"
