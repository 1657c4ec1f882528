/*
 * Checks how one ecosystem row and the type that holds such rows keep, announce, write and read
 * their values. Rows are filled either through the setters or by parsing a DOM element, and the
 * results are read back from the getters, from the attributes save() wrote, or from a spy that
 * counts change signals. The helpers at the top build the elements in one document shared by the
 * tests. The later tests put rows inside a type, save it and parse it into another one, and watch
 * when replaced rows are destroyed.
 */
#include "domtesting.h"
#include "ecosystemtype.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest>

class TestEcosystemType : public QObject
{
    Q_OBJECT

    QDomDocument m_doc;

    QDomElement detailElement(const QMap<QString, QString> &attributes)
    {
        return makeElement(m_doc, QStringLiteral("detail"), attributes);
    }

    // A row read from a file that marks it as a default.
    static void makeDefault(EcosystemDetail &detail, QDomElement e)
    {
        // The element is passed by value, but a QDomElement copy refers to the same node, so the
        // caller's element gains the attribute too.
        e.setAttribute(QStringLiteral("default"), QStringLiteral("1"));
        detail.parse(e, QString());
    }

private slots:
    void newRowIsEnabledWithEmptyTexts()
    {
        EcosystemDetail detail;
        // A row made in code starts enabled, while a parsed element without the attribute gives a
        // disabled one (row "no enabled" below). The two starting values differ on purpose of the
        // test, so neither may replace the other.
        QVERIFY(detail.enabled());
        QVERIFY(!detail.isDefault());
        QVERIFY(detail.targetClient().isEmpty());
        QVERIFY(detail.power().isEmpty());
    }

    void rowWritesItsAttributes()
    {
        EcosystemDetail detail;
        detail.setHostType(QStringLiteral("VoFi"));
        detail.setNetwork(QStringLiteral("Open"));
        detail.setPower(QStringLiteral("14"));
        detail.setEnabled(false);
        QDomElement e = detailElement({});
        detail.save(e);
        // The five are default, enabled, hosttype, network and power. A false flag is still
        // written, as "0", but an empty target client leaves its attribute out.
        QCOMPARE(e.attributes().count(), 5);
        QCOMPARE(e.attribute("default"), QStringLiteral("0"));
        QCOMPARE(e.attribute("enabled"), QStringLiteral("0"));
        QCOMPARE(e.attribute("hosttype"), QStringLiteral("VoFi"));
        QCOMPARE(e.attribute("network"), QStringLiteral("Open"));
        QCOMPARE(e.attribute("power"), QStringLiteral("14"));
        QVERIFY(!e.hasAttribute("targetClient"));

        EcosystemDetail read;
        // The 9 must be gone after parse(): the element has no targetClient, and a missing
        // attribute has to empty the field instead of leaving the old text.
        read.setTargetClient(QStringLiteral("9"));
        read.parse(e, QString());
        QVERIFY(read.targetClient().isEmpty());
        QVERIFY(!read.enabled());

        detail.setTargetClient(QStringLiteral("5"));
        // A fresh element, so the attribute found can only come from the second save().
        QDomElement withCount = detailElement({});
        detail.save(withCount);
        QCOMPARE(withCount.attribute("targetClient"), QStringLiteral("5"));
    }

    void readingRules_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // An empty attribute name means the element carries just its host type. Power then reads
        // as 14, although a row made in code has an empty power.
        QTest::newRow("no power") << "" << "" << "power" << QVariant("14");
        QTest::newRow("power") << "power" << "20" << "power" << QVariant("20");
        QTest::newRow("PDA") << "hosttype" << "PDA" << "hostType" << QVariant("Smartphone");
        QTest::newRow("no enabled") << "" << "" << "enabled" << QVariant(false);
        QTest::newRow("enabled true") << "enabled" << "true" << "enabled" << QVariant(true);
        QTest::newRow("default 1") << "default" << "1" << "default" << QVariant(true);
        QTest::newRow("no default") << "" << "" << "default" << QVariant(false);
    }
    void readingRules()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        // A map holds one value per key, so the "PDA" row replaces "Laptop" here and does not add
        // a second hosttype.
        QMap<QString, QString> attributes = {{"hosttype", "Laptop"}};
        if (!attribute.isEmpty())
            attributes.insert(attribute, value);
        EcosystemDetail detail;
        QDomElement e = detailElement(attributes);
        detail.parse(e, QString());
        // Field names other than the three tested here fall through to isDefault(), so a misspelt
        // name in the table would quietly check the flag.
        const QVariant actual = field == "power"      ? QVariant(detail.power())
                                : field == "hostType" ? QVariant(detail.hostType())
                                : field == "enabled"  ? QVariant(detail.enabled())
                                                      : QVariant(detail.isDefault());
        QCOMPARE(actual, expected);
    }

    void defaultFlagIsSetLast()
    {
        EcosystemDetail detail;
        QSignalSpy changed(&detail, &EcosystemDetail::changed);
        // The element has no network, so that text stays empty and adds no signal. A changed power
        // takes the default flag away, which is why the flag has to follow the other fields.
        makeDefault(detail, detailElement({{"hosttype", "Laptop"}, {"targetClient", "3"}}));
        QVERIFY(detail.isDefault());
        // enabled (true -> false), host type, target client, power, then the flag.
        QCOMPARE(changed.count(), 5);
    }

    void settersChangeOnlyOnNewValues()
    {
        EcosystemDetail detail;
        makeDefault(detail, detailElement({{"power", "14"}}));
        // Created after makeDefault(), so the signals of parsing are not counted.
        QSignalSpy changed(&detail, &EcosystemDetail::changed);
        detail.setPower(QStringLiteral("14"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(detail.isDefault());

        // Parsing left the row disabled, so true is a new value and signals once. Unlike a new
        // power, it leaves the default flag standing.
        detail.setEnabled(true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(detail.isDefault());

        // Going from 14 to 17 raises the count by one, from 1 to 2, although the default flag
        // drops as well: the loss of the flag has no signal of its own.
        detail.setPower(QStringLiteral("17"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!detail.isDefault());
    }

    void assignmentCopiesFlagsAndTexts()
    {
        EcosystemDetail source;
        makeDefault(source, detailElement({{"hosttype", "Scanner"}, {"network", "Open"},
                                           {"targetClient", "2"}, {"power", "11"}}));
        EcosystemDetail target;
        QSignalSpy changed(&target, &EcosystemDetail::changed);
        target = source;
        // Assignment is silent, so whoever listens to the target is not told of its new values.
        QCOMPARE(changed.count(), 0);
        QVERIFY(target.isDefault());
        // The source was parsed without an enabled attribute and is off; a new target starts on,
        // so false here proves that the flag was copied.
        QVERIFY(!target.enabled());
        QCOMPARE(target.hostType(), QStringLiteral("Scanner"));
        QCOMPARE(target.network(), QStringLiteral("Open"));
        QCOMPARE(target.targetClient(), QStringLiteral("2"));
        QCOMPARE(target.power(), QStringLiteral("11"));
        const EcosystemDetail &itself = target; // assigned to itself, through another name
        target = itself;
        QCOMPARE(target.power(), QStringLiteral("11"));
    }

    void typeRoundTripsItsRows()
    {
        EcosystemType type(QStringLiteral("Generic"));
        for (const char *host : {"Laptop", "VoFi"}) {
            // Passing the type as parent is what makes the row one of its rows, in order of
            // creation. The type also deletes it, so nothing here does.
            auto *row = new EcosystemDetail(&type);
            row->setHostType(QLatin1String(host));
            row->setTargetClient(QStringLiteral("4"));
        }
        QDomElement e = m_doc.createElement(QStringLiteral("ecosystem"));
        type.save(e);
        QCOMPARE(e.attribute("name"), QStringLiteral("Generic"));
        QCOMPARE(e.childNodes().count(), 2);
        QCOMPARE(e.firstChildElement().tagName(), QStringLiteral("detail"));

        // Starts with another name, so "Generic" can only come from the element.
        EcosystemType read(QStringLiteral("old"));
        read.parse(e, QString());
        QCOMPARE(read.name(), QStringLiteral("Generic"));
        QCOMPARE(read.details().size(), 2);
        QCOMPARE(read.details().at(1)->hostType(), QStringLiteral("VoFi"));
        QCOMPARE(read.details().at(1)->targetClient(), QStringLiteral("4"));
    }

    void anyChildElementBecomesARowAndOldRowsLeaveAtOnce()
    {
        QDomDocument doc;
        // The comment and the loose text are not elements and give no rows; <row> and <x> do,
        // whatever their tag, which makes two.
        QVERIFY(doc.setContent(QStringLiteral(
            "<ecosystem><!-- note --><row hosttype=\"Laptop\"/>text<x hosttype=\"VoFi\"/></ecosystem>")));
        QDomElement e = doc.documentElement();
        EcosystemType type(QStringLiteral("before"));
        // A QPointer turns null when its object is destroyed, which lets the test see the moment
        // of deletion.
        QPointer<EcosystemDetail> old = new EcosystemDetail(&type);
        type.parse(e, QString());
        QVERIFY(type.name().isEmpty());
        QCOMPARE(type.details().size(), 2);
        QVERIFY(!type.details().contains(old.data()));
        QVERIFY(old);  // deleted once control returns to the event loop
        // No event loop runs inside a test function, so the pending deletion is delivered by hand;
        // a null receiver means the events of every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
    }
};

QTEST_GUILESS_MAIN(TestEcosystemType)
#include "tst_ecosystemtype.moc"
