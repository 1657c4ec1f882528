// The application SLA editor on the sample project's first configuration: its tree,
// traffic types, codecs, edits of every metric pair, and the host-type commands with
// their refusals; and the per-assessment dialog around it.
#include "app/model.h"
#include "document/config.h"
#include "document/devicerecord.h"
#include "document/ecosystemtype.h"
#include "document/result.h"
#include "document/site.h"
#include "document/area.h"
#include "document/trafficsla.h"
#include "pages/slas/sladialogs.h"
#include "pages/slas/trafficslamodel.h"
#include "pages/slas/trafficslaview.h"
#include "pages/slas/trafficwidget.h"
#include "slatesthelpers.h"
#include "testcontroller.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolBar>

namespace {

const QString examplePath = QStringLiteral(SV_SOURCE_DIR "/examples/clinic-ward.svProject");
const QString warningId = QStringLiteral("AdvancedTrafficSla/InvalidSlaValueWarning");

using M = TrafficSlaModel;

// Searches only the top level, from the first row down, and stops at the first hit. The match is
// case-sensitive, so "Laptop" and "LAPTOP" are different rows. Without a match the result is an
// invalid index, which removeHostType() uses to show that a row is gone.
QModelIndex hostRow(const QAbstractItemModel *model, const QString &hostType)
{
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, hostType, 1, Qt::MatchExactly);
    return found.value(0);
}

// Answers the coming name questions in turn; an empty entry cancels.
void answerNames(QStringList names)
{
    // Ends the chain: once the names are used up, no further dialog is awaited.
    if (names.isEmpty())
        return;
    // The lambda holds its own copy of the list and is mutable because it takes the first name off
    // it. Given five names, it answers with the first and passes the other four on for the next
    // question.
    answerNextDialog([names](QWidget *dialog) mutable {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        // A failed check returns only from this lambda, not from the test that opened the dialog.
        QVERIFY(input);
        QCOMPARE(input->windowTitle(), QStringLiteral("Sitrova"));
        QCOMPARE(input->labelText(), QStringLiteral("Host Type:"));
        const QString name = names.takeFirst();
        // Only this marker rejects the dialog, and it drops any names after it. An empty string is
        // typed and accepted like any other name, which is how the empty-name refusal is reached.
        if (name == QLatin1String("<cancel>")) {
            input->reject();
            return;
        }
        input->setTextValue(name);
        input->accept();
        answerNames(names);
    });
}

} // namespace

// Every test and data row gets a new widget, a reopened project and a freshly made "Cart" host
// type, so no edit carries over. The tests act through editors, toolbar actions or the model's
// setData(), then compare the records in m_config with the tree and the posted notices. Both
// m_config and m_cart point into the project opened by init().
class TestTrafficEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_model = new SvModel(this); }

    void init()
    {
        // Removes any layout kept by an earlier test or run. The dialog test relies on this when
        // it expects the default size of 800 by 600.
        QSettings().clear();
        m_widget = new TrafficWidget;
        m_widget->resize(1200, 600);
        m_widget->show();
        m_model->openProject(examplePath);
        m_config = m_model->project()->firstConfig();
        // A host type of the engineer's own, with one UDP data SLA and every pair filled.
        m_cart = m_config->createTrafficSla();
        m_cart->setHostType(QStringLiteral("Cart"));
        // The template decides the wording of the traffic type: with "Scanner" the row reads
        // "Upstream UDP", without the "Speed Test" that a laptop or smartphone gets.
        m_cart->setHostTemplate(QStringLiteral("Scanner"));
        m_cart->setProtocol(QStringLiteral("UDP"));
        m_cart->setDirection(QStringLiteral("Upstream"));
        m_cart->setApplication(QStringLiteral("Data"));
        m_cart->setEnabled(true);
        m_cart->setDscp(QStringLiteral("46"));
        m_cart->setPacketSize(QStringLiteral("1000"));
        // For rate and MOS the Min value is the lower of the pair. For video MLR, video DF, loss
        // and jitter smaller is better, so Min holds the largest acceptable value and the target
        // lies below it, as with a loss of 5 and a target of 1.
        const QList<std::pair<TrafficSla::Text, const char *>> texts{
            {TrafficSla::MinRate, "1"},         {TrafficSla::TargetRate, "5"},      {TrafficSla::MinVideoMlr, "10"},
            {TrafficSla::TargetVideoMlr, "2"},  {TrafficSla::MinVideoDf, "0.5"},    {TrafficSla::TargetVideoDf, "0.1"},
            {TrafficSla::MinLoss, "5"},         {TrafficSla::TargetLoss, "1"},      {TrafficSla::MinJitter, "0.05"},
            {TrafficSla::TargetJitter, "0.01"}, {TrafficSla::MinMos, "3.5"},        {TrafficSla::TargetMos, "4"}};
        for (const auto &text : texts)
            m_cart->setText(text.first, QLatin1String(text.second));
        // The cart was added after openProject(), so the tree is rebuilt from the records to
        // include it with all its values.
        emit m_model->projectChanged();
        QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    }

    void cleanup() { delete m_widget; }

    void treeOfTheFirstConfiguration()
    {
        TrafficSlaModel *model = m_widget->model();
        // Checks the parent and child structure as well as the indexes, both now and whenever the
        // model signals a change during this test.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->columnCount(), 18);
        QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("TCP/UDP\nPayload Size\n (bytes)"));
        QCOMPARE(model->headerData(15, Qt::Horizontal).toString(), QStringLiteral("Target\n Jitter\n (sec)"));
        int slas = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex host = model->index(row, 0);
            QVERIFY(!(model->flags(host) & Qt::ItemIsEditable));
            for (int child = 0; child < model->rowCount(host); ++child) {
                // Asked through column 5 to show that any such cell of a child row, not just its
                // first, leads to its SLA.
                TrafficSla *sla = model->slaAt(model->index(child, 5, host));
                QVERIFY(sla);
                QCOMPARE(sla->hostType(), host.data().toString());
                ++slas;
            }
        }
        // With every child checked against its host type above, the equal total shows that no
        // record was left out of the tree.
        QCOMPARE(slas, m_config->trafficSlas().size());
        const QModelIndex cart = hostRow(model, QStringLiteral("Cart"));
        QCOMPARE(cart.row(), model->rowCount() - 1);
        QCOMPARE(model->index(0, M::TrafficType, cart).data().toString(), QStringLiteral("Upstream UDP"));
        QCOMPARE(model->index(0, M::MinJitter, cart).data().toString(), QStringLiteral("0.05"));

        auto *toolBar = m_widget->findChild<QToolBar *>(QStringLiteral("applicationSlaToolBar"));
        QVERIFY(toolBar);
        QCOMPARE(toolBar->iconSize(), QSize(24, 24));
        QStringList texts;
        // Joining label and object name lets one comparison cover the order, the texts and the
        // names. The later tests find the actions by these object names.
        for (QAction *action : toolBar->actions())
            texts << action->text() + QLatin1Char('|') + action->objectName();
        QCOMPARE(texts, QStringList({"Duplicate Selected Host Type|copyApplicationSlaAction",
                                     "Remove Selected Host Type|removeApplicationSlaAction"}));
    }

    void trafficTypes_data()
    {
        QTest::addColumn<QString>("hostTemplate");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("shown");
        // The loopback prefix is not shown: LoopbackDownstream reads "Downstream", and
        // LoopbackUpstream below reads "Upstream".
        QTest::newRow("web") << "Laptop" << "HTTP" << "LoopbackDownstream" << "Data" << "Downstream Web HTTP";
        // Voice is shown without a direction, unlike web, video and data.
        QTest::newRow("voice") << "Laptop" << "UDP" << "LoopbackDownstream" << "Voice" << "Voice UDP";
        QTest::newRow("video") << "Laptop" << "RTP" << "Downstream" << "Video" << "Downstream Video RTP";
        QTest::newRow("laptop TCP") << "Laptop" << "TCP" << "Upstream" << "Data" << "Upstream TCP Speed Test";
        QTest::newRow("smartphone UDP") << "Smartphone" << "UDP" << "LoopbackUpstream" << "Data" << "Upstream UDP Speed Test";
        // The host type is "Laptop" in every row, so the missing "Speed Test" here shows that a
        // template, when there is one, takes precedence over it.
        QTest::newRow("scanner TCP") << "Scanner" << "TCP" << "Upstream" << "Data" << "Upstream TCP";
        QTest::newRow("no template: the host type") << QString() << "TCP" << "Downstream" << "Data" << "Downstream TCP Speed Test";
        // A protocol without wording of its own is shown as it is, with neither direction nor
        // suffix.
        QTest::newRow("other protocol") << "Laptop" << "ICMP" << "Upstream" << "Data" << "ICMP";
    }

    void trafficTypes()
    {
        QFETCH(QString, hostTemplate);
        QFETCH(QString, protocol);
        QFETCH(QString, direction);
        QFETCH(QString, application);
        QFETCH(QString, shown);
        // The text is worked out from the SLA alone by a static function, so no project,
        // configuration or tree is involved.
        TrafficSla sla;
        sla.setHostType(QStringLiteral("Laptop"));
        sla.setHostTemplate(hostTemplate);
        sla.setProtocol(protocol);
        sla.setDirection(direction);
        sla.setApplication(application);
        QCOMPARE(TrafficSlaModel::trafficType(&sla), shown);
    }

    void codecs_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("packetSize");
        QTest::addColumn<QString>("minMos");
        QTest::addColumn<QString>("targetMos");
        QTest::newRow("G711") << "G711" << "210" << "4.0" << "4.2";
        // G723 and G729 share the payload size of 56, so only the two MOS values tell these rows
        // apart.
        QTest::newRow("G723") << "G723" << "56" << "3.5" << "3.7";
        QTest::newRow("G729") << "G729" << "56" << "3.8" << "4.0";
    }

    void codecs()
    {
        QFETCH(QString, codec);
        QFETCH(QString, packetSize);
        QFETCH(QString, minMos);
        QFETCH(QString, targetMos);
        TrafficSlaModel *model = m_widget->model();
        const QModelIndex laptop = hostRow(model, QStringLiteral("Laptop"));
        QModelIndex voiceCodec;
        // Stops at the first voice SLA of the laptop. If there is none the index stays invalid and
        // the check after the loop ends the test.
        for (int row = 0; row < model->rowCount(laptop) && !voiceCodec.isValid(); ++row) {
            if (model->index(row, M::Application, laptop).data().toString() == QLatin1String("Voice"))
                voiceCodec = model->index(row, M::Codec, laptop);
        }
        QVERIFY(voiceCodec.isValid());
        QVERIFY(model->flags(voiceCodec) & Qt::ItemIsEditable);
        // For a voice SLA the payload size comes with the codec, so its cell must be locked while
        // the codec cell is open to edits.
        QVERIFY(!(model->flags(voiceCodec.sibling(voiceCodec.row(), M::PacketSize)) & Qt::ItemIsEditable));
        TrafficSla *sla = model->slaAt(voiceCodec);

        // The same steps as openEditor(), written out because that helper returns only spin boxes
        // and this cell is edited with a combo box.
        m_widget->view()->setCurrentIndex(voiceCodec);
        m_widget->view()->edit(voiceCodec);
        auto *combo = qobject_cast<QComboBox *>(m_widget->view()->indexWidget(voiceCodec));
        QVERIFY(combo);
        // From another codec, so that each choice is a change.
        combo->setCurrentText(codec == QLatin1String("G711") ? QStringLiteral("G729") : QStringLiteral("G711"));
        combo->setCurrentText(codec);
        // No key is pressed and the editor is not closed: the choice alone must have written the
        // codec and the three values that depend on it.
        QCOMPARE(sla->codec(), codec);
        QCOMPARE(sla->packetSize(), packetSize);
        QCOMPARE(sla->minMos(), minMos);
        QCOMPARE(sla->targetMos(), targetMos);
        // These cells were not edited themselves, so the tree has to show the new record values in
        // the neighbouring columns too.
        QCOMPARE(voiceCodec.sibling(voiceCodec.row(), M::PacketSize).data().toString(), packetSize);
        QCOMPARE(voiceCodec.sibling(voiceCodec.row(), M::MinMos).data().toString(), minMos);
        QCOMPARE(voiceCodec.sibling(voiceCodec.row(), M::TargetMos).data().toString(), targetMos);
    }

    void edits_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("warnings");
        const int enter = Qt::Key_Return;
        const int escape = Qt::Key_Escape;
        QTest::newRow("DSCP") << int(M::Dscp) << "63" << enter << "63" << 0;
        QTest::newRow("payload up to a UDP datagram") << int(M::PacketSize) << "1472" << enter << "1472" << 0;
        QTest::newRow("rate minimum") << int(M::MinRate) << "0.25" << enter << "0.25" << 0;
        // The minimum of 6 is above the target of 5, so the stored 1 stays and one warning is
        // posted.
        QTest::newRow("rate minimum past its target") << int(M::MinRate) << "6" << enter << "1" << 1;
        QTest::newRow("rate target past the range") << int(M::TargetRate) << "500.5" << enter << "5" << 1;
        // The MinVideoMlr column holds a maximum, so the test runs the other way: 1 is refused for
        // being below the target of 2.
        QTest::newRow("MLR maximum below its target") << int(M::MinVideoMlr) << "1" << enter << "10" << 1;
        QTest::newRow("MLR maximum") << int(M::MinVideoMlr) << "200" << enter << "200" << 0;
        QTest::newRow("MLR target") << int(M::TargetVideoMlr) << "3" << enter << "3" << 0;
        QTest::newRow("DF target above its maximum") << int(M::TargetVideoDf) << "0.6" << enter << "0.1" << 1;
        QTest::newRow("DF maximum") << int(M::MinVideoDf) << "2.5" << enter << "2.5" << 0;
        QTest::newRow("loss target above its maximum") << int(M::TargetLoss) << "6" << enter << "1" << 1;
        // The top of the loss range is itself allowed; the next row shows 101 refused, with 5
        // kept. Video MLR has a wider range, as its accepted 200 shows.
        QTest::newRow("loss maximum") << int(M::MinLoss) << "100" << enter << "100" << 0;
        QTest::newRow("loss maximum past the range") << int(M::MinLoss) << "101" << enter << "5" << 1;
        QTest::newRow("jitter target") << int(M::TargetJitter) << "0.02" << enter << "0.02" << 0;
        QTest::newRow("jitter target escaped") << int(M::TargetJitter) << "0.03" << escape << "0.01" << 0;
        // Refused because of its partner, 4.1 being above the target of 4. Two rows down 4.3 is
        // refused by the range, while 4.2 is still accepted.
        QTest::newRow("MOS minimum past its target") << int(M::MinMos) << "4.1" << enter << "3.5" << 1;
        QTest::newRow("MOS target") << int(M::TargetMos) << "4.2" << enter << "4.2" << 0;
        QTest::newRow("MOS target past the range") << int(M::TargetMos) << "4.3" << enter << "4" << 1;
        QTest::newRow("MOS minimum escaped") << int(M::MinMos) << "3" << escape << "3.5" << 0;
    }

    void edits()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, stored);
        QFETCH(int, warnings);
        QSignalSpy notices(m_model->notifications(), &Notifications::notify);
        // The cart has a single SLA, so child row 0 is its record m_cart whatever the column.
        const QModelIndex index = m_widget->model()->index(0, column, hostRow(m_widget->model(), QStringLiteral("Cart")));
        QVERIFY(m_widget->model()->flags(index) & Qt::ItemIsEditable);
        QAbstractSpinBox *editor = openEditor(m_widget->view(), index);
        QVERIFY(editor);
        typeInto(editor, typed, key);
        // Reads the record by property name, so one line serves every column and the model's own
        // mapping takes no part in the check.
        const QString recorded = m_cart->property(columnProperty(column)).toString();
        QCOMPARE(recorded, stored);
        QCOMPARE(noticesWithId(notices, warningId).size(), warnings);
    }

    // Steps with the arrow keys are written at once; Escape takes them back.
    void escapeTakesBackTheSteps()
    {
        const QModelIndex loss = m_widget->model()->index(0, M::MinLoss, hostRow(m_widget->model(), QStringLiteral("Cart")));
        QAbstractSpinBox *editor = openEditor(m_widget->view(), loss);
        QTest::keyClick(editor, Qt::Key_Up);
        QTest::keyClick(editor, Qt::Key_Up);
        // Two steps of 1 from the stored 5. The value is already in the record although the editor
        // is still open.
        QCOMPARE(m_cart->minLoss(), QStringLiteral("7"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(m_cart->minLoss(), QStringLiteral("5"));
        QCOMPARE(loss.data().toString(), QStringLiteral("5"));

        // The index from before the edit still serves to reach its neighbour, so this relies on an
        // edit not rebuilding the tree.
        const QModelIndex mos = loss.sibling(0, M::TargetMos);
        editor = openEditor(m_widget->view(), mos);
        QTest::keyClick(editor, Qt::Key_Down);
        // The step for MOS is 0.1. After Escape the text must be "4" exactly as it was stored, not
        // a reformatted "4.0".
        QCOMPARE(m_cart->targetMos(), QStringLiteral("3.9"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(m_cart->targetMos(), QStringLiteral("4"));
    }

    void payloadBoundsFollowTheProtocol()
    {
        TrafficSlaModel *model = m_widget->model();
        const QModelIndex cartPayload = model->index(0, M::PacketSize, hostRow(model, QStringLiteral("Cart")));
        auto *udp = qobject_cast<QSpinBox *>(openEditor(m_widget->view(), cartPayload));
        QCOMPARE(udp->maximum(), 1472);
        // Closes the editor before the protocol changes, so none is open while the tree is
        // rebuilt.
        QTest::keyClick(udp, Qt::Key_Escape);
        m_cart->setProtocol(QStringLiteral("TCP"));
        emit m_model->projectChanged();
        // Looked up again because the rebuild can invalidate the earlier index. The same cart now
        // has 1460 as its largest payload instead of 1472.
        const QModelIndex tcpPayload = model->index(0, M::PacketSize, hostRow(model, QStringLiteral("Cart")));
        m_widget->view()->setCurrentIndex(QModelIndex());
        auto *tcp = qobject_cast<QSpinBox *>(openEditor(m_widget->view(), tcpPayload));
        QCOMPARE(tcp->minimum(), 64);
        QCOMPARE(tcp->maximum(), 1460);
        QTest::keyClick(tcp, Qt::Key_Escape);
    }

    void checkBoxIncludesAndExcludes()
    {
        // The check box sits in the first column of an SLA's own row, not on the host type. Its
        // tool tip names what a click would do, so an enabled SLA offers to exclude and a disabled
        // one to include.
        const QModelIndex check = m_widget->model()->index(0, 0, hostRow(m_widget->model(), QStringLiteral("Cart")));
        QCOMPARE(check.data(Qt::ToolTipRole).toString(), QStringLiteral("Exclude from assessment"));
        QVERIFY(m_widget->model()->setData(check, Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!m_cart->enabled());
        QCOMPARE(check.data(Qt::ToolTipRole).toString(), QStringLiteral("Include in assessment"));
        QVERIFY(m_widget->model()->setData(check, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(m_cart->enabled());
        QCOMPARE(check.data(Qt::ToolTipRole).toString(), QStringLiteral("Exclude from assessment"));
    }

    void duplicateHostType_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("created");
        QTest::newRow("plain") << QStringList{"Cart Two"} << QStringList{} << "Cart Two";
        // Five answers bring four refusals, in the same order, before the last name is taken.
        // "laptop" and "CART" are refused because names are compared without regard to case.
        QTest::newRow("refused, then right")
            << QStringList{"laptop", "a_b", "", "CART", "Cart Two"}
            << QStringList{"Host Type 'laptop' already used, please enter a different name.",
                           "Illegal character '_' found in name, please enter a valid name.",
                           "Please enter a valid Host Type name.",
                           "Host Type 'CART' already used, please enter a different name."}
            << "Cart Two";
        // An empty expected name stands for no copy at all: no error, no new SLA and no signal.
        QTest::newRow("cancelled") << QStringList{"<cancel>"} << QStringList{} << "";
    }

    void duplicateHostType()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, errors);
        QFETCH(QString, created);
        TrafficSlaModel *model = m_widget->model();
        const int slasBefore = m_config->trafficSlas().size();
        const int rowsBefore = model->rowCount();
        m_widget->view()->setCurrentIndex(hostRow(model, QStringLiteral("Cart")));
        QSignalSpy notices(m_model->notifications(), &Notifications::notify);
        QSignalSpy added(m_config, &Config::hostTypeAdded);
        // Has to be set up before the trigger, since the command asks for the name and the checks
        // right after it expect the whole exchange to be over.
        answerNames(answers);
        m_widget->findChild<QAction *>(QStringLiteral("copyApplicationSlaAction"))->trigger();
        QStringList shown;
        // Collects every notice in the order posted, whatever its id, so an unexpected one fails
        // the comparison as well.
        for (const QList<QVariant> &arguments : qAsConst(notices))
            shown << arguments.first().value<Notice>().message();
        QCOMPARE(shown, errors);
        if (created.isEmpty()) {
            QCOMPARE(m_config->trafficSlas().size(), slasBefore);
            QCOMPARE(model->rowCount(), rowsBefore);
            QCOMPARE(added.count(), 0);
            return;
        }
        // One more record, because the copied host type has one SLA. It is expected at the end of
        // the configuration's list.
        QCOMPARE(m_config->trafficSlas().size(), slasBefore + 1);
        TrafficSla *copy = m_config->trafficSlas().last();
        QCOMPARE(copy->hostType(), created);
        QCOMPARE(copy->minJitter(), m_cart->minJitter());
        QCOMPARE(model->rowCount(), rowsBefore + 1);
        const QModelIndex row = hostRow(model, created);
        // Rows count from 0, so the old row count is the position of a row added at the end. The
        // test sends no projectChanged here: the tree must follow the command by itself.
        QCOMPARE(row.row(), rowsBefore);
        QCOMPARE(model->slaAt(model->index(0, 1, row)), copy);
        // The signal comes once for the new host type and carries its name.
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.first().first().toString(), created);
    }

    void nothingChosenToCopyOrRemove()
    {
        // With no current cell both commands must only warn. No answer is prepared for a name
        // dialog, so copying has to refuse before it asks.
        m_widget->view()->setCurrentIndex(QModelIndex());
        QSignalSpy notices(m_model->notifications(), &Notifications::notify);
        m_widget->findChild<QAction *>(QStringLiteral("copyApplicationSlaAction"))->trigger();
        m_widget->findChild<QAction *>(QStringLiteral("removeApplicationSlaAction"))->trigger();
        QCOMPARE(noticesWithId(notices, QStringLiteral("TrafficSlaView/CopySelectedHostTypeSlasWarning")),
                 QStringList{"Please select a Host Type to be copied."});
        QCOMPARE(noticesWithId(notices, QStringLiteral("TrafficSlaView/RemoveSelectedHostTypeSlasWarning")),
                 QStringList{"Please select a Host Type to be removed."});
    }

    void removeHostType_data()
    {
        QTest::addColumn<QString>("hostType");
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("built in") << "Laptop" << "" << "Unable to remove default Host Type 'Laptop'.";
        // Built-in names are protected in any letter case, and the message quotes the name as the
        // row has it.
        QTest::newRow("built in, other case") << "LAPTOP" << "" << "Unable to remove default Host Type 'LAPTOP'.";
        QTest::newRow("ecosystem device") << "Cart" << "ecosystem"
                                          << "Host Type 'Cart' is currently being used by Ecosystem Devices, unable to remove.";
        QTest::newRow("mobile agent") << "Cart" << "device"
                                      << "Host Type 'Cart' is currently being used by Mobile Agents, unable to remove.";
        // An empty refusal means that the removal is expected to succeed.
        QTest::newRow("free") << "Cart" << "" << "";
    }

    void removeHostType()
    {
        QFETCH(QString, hostType);
        QFETCH(QString, use);
        QFETCH(QString, refusal);
        // Renames the cart, so the tree holds both "Laptop" and "LAPTOP" after the rebuild.
        // hostRow() tells them apart by case.
        if (hostType == QLatin1String("LAPTOP")) {
            m_cart->setHostType(hostType);
            emit m_model->projectChanged();
        }
        if (use == QLatin1String("ecosystem")) {
            QVERIFY(!m_config->ecosystemTypes().isEmpty());
            // The reference is added without rebuilding the tree, so the command has to look at
            // the project's records when it runs. The same goes for the device, whose profile
            // holds the host type's name.
            m_config->ecosystemTypes().first()->createDetail()->setHostType(hostType);
        } else if (use == QLatin1String("device")) {
            m_model->project()->createDevice()->setProfile(hostType);
        }
        TrafficSlaModel *model = m_widget->model();
        const QModelIndex row = hostRow(model, hostType);
        QVERIFY(row.isValid());
        const int slasBefore = m_config->trafficSlas().size();
        // Counted beforehand because a successful removal takes the row away and its index can no
        // longer be used.
        const int children = model->rowCount(row);
        const int rowsBefore = model->rowCount();
        // Selects a cell of an SLA rather than the host type's row; the command must work out the
        // host type from it.
        m_widget->view()->setCurrentIndex(model->index(0, 3, row));
        QSignalSpy notices(m_model->notifications(), &Notifications::notify);
        QSignalSpy removed(m_config, &Config::hostTypeRemoved);
        m_widget->findChild<QAction *>(QStringLiteral("removeApplicationSlaAction"))->trigger();
        if (!refusal.isEmpty()) {
            // A refusal is a single notice marked both Error and Strong, and it leaves records,
            // rows and signals untouched.
            QCOMPARE(notices.count(), 1);
            const Notice notice = notices.first().first().value<Notice>();
            QCOMPARE(notice.message(), refusal);
            QVERIFY(notice.types().testFlag(Notice::Error) && notice.types().testFlag(Notice::Strong));
            QCOMPARE(m_config->trafficSlas().size(), slasBefore);
            QCOMPARE(model->rowCount(), rowsBefore);
            QCOMPARE(removed.count(), 0);
            return;
        }
        QCOMPARE(notices.count(), 0);
        // Every SLA of the host type goes with it, while the tree loses a single top-level row.
        QCOMPARE(m_config->trafficSlas().size(), slasBefore - children);
        QCOMPARE(model->rowCount(), rowsBefore - 1);
        QVERIFY(!hostRow(model, hostType).isValid());
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().first().toString(), hostType);
    }

    // The per-assessment dialog edits copies: Cancel leaves every SLA as it was, the
    // dialog has no host-type commands, and its layout is kept on every close.
    void assessmentDialogCancelledLeavesTheSlas()
    {
        Result *result = m_model->project()->sites().first()->areas().first()->results().first();
        // Full copies, not pointers: the pointers would show the same records afterwards, and a
        // comparison of them would prove nothing.
        QList<TrafficSla> before;
        for (TrafficSla *sla : result->config()->trafficSlas())
            before << TrafficSla(*sla);
        auto *dialog = new TrafficSlaDialog(result);
        QVERIFY(!dialog->findChild<QToolBar *>());
        QCOMPARE(dialog->size(), QSize(800, 600));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QAbstractItemModel *model = dialog->view()->model();
        // The inner index is the first host type, the outer one the check box of its first SLA.
        // Unchecking it gives Cancel a real change to discard.
        const QModelIndex check = model->index(0, 0, model->index(0, 0));
        QVERIFY(model->setData(check, Qt::Unchecked, Qt::CheckStateRole));
        QTest::mouseClick(findButton(dialog, QStringLiteral("&Cancel")), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // Resized after Cancel and before the delete. The second dialog opens at 700 by 500, so
        // the layout must be stored when the dialog is destroyed and not just when the button is
        // pressed.
        dialog->resize(700, 500);
        delete dialog;

        const QList<TrafficSla *> after = result->config()->trafficSlas();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            // The enabled flag is what the dialog changed on its copy. The loop over the texts
            // then covers all the metric values, with TextCount as the end of the enum.
            QCOMPARE(after.at(i)->enabled(), before.at(i).enabled());
            for (int text = 0; text < TrafficSla::TextCount; ++text)
                QCOMPARE(after.at(i)->text(TrafficSla::Text(text)), before.at(i).text(TrafficSla::Text(text)));
        }
        QSettings settings;
        for (const char *key : {"TrafficSlaDialog/geometry", "TrafficSlaDialog/table/state", "TrafficSlaDialog/table/geometry"})
            QVERIFY2(settings.contains(QLatin1String(key)), key);
        // Built for the same result after the first dialog is gone, so its size can come only from
        // the stored settings.
        TrafficSlaDialog again(result);
        QCOMPARE(again.size(), QSize(700, 500));
    }

private:
    // Maps a column to the record's property name by position, so the list must keep the order of
    // the model's 18 columns. The first three have no property to edit. The index is not checked
    // and has to lie between 0 and 17.
    static const char *columnProperty(int column)
    {
        static const char *names[] = {"", "", "", "codec", "dscp", "packetSize", "minRate", "targetRate",
                                      "minVideoMlr", "targetVideoMlr", "minVideoDf", "targetVideoDf", "minLoss",
                                      "targetLoss", "minJitter", "targetJitter", "minMos", "targetMos"};
        return names[column];
    }

    // Searches all descendants and compares the full text, including the ampersand of the
    // shortcut. Returns null when no button matches.
    static QPushButton *findButton(QWidget *parent, const QString &text)
    {
        for (QPushButton *button : parent->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    // Created once and owned by the test object. The widget is remade for each test and deleted in
    // cleanup(); the configuration and the cart belong to the open project, so the test does not
    // delete them.
    SvModel *m_model = nullptr;
    TrafficWidget *m_widget = nullptr;
    Config *m_config = nullptr;
    TrafficSla *m_cart = nullptr;
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the class.
SV_PAGE_TEST_MAIN(TestTrafficEditor)
#include "tst_trafficeditor.moc"
