/*
 * Checks the flags and texts of TrafficSla: which attributes are saved, how parsing fills gaps,
 * when changed is emitted and how metricConfig() picks grading limits. A thread through several
 * cases is the default flag, which any real change to another value clears, so it has to be set
 * after everything else, in the tests as in parse(). Elements come from one document held by the
 * test object, and attributesOf() turns them into maps for comparison.
 */
#include "domtesting.h"
#include "metricconfig.h"
#include "trafficsla.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest>

class TestTrafficSla : public QObject
{
    Q_OBJECT

    QDomDocument m_doc;

    // Creates elements in the member document, so the tests need no document of their own. Without
    // arguments the element has no attributes, which stands for a file that lacks them.
    QDomElement element(const QMap<QString, QString> &attributes = {})
    {
        return makeElement(m_doc, QStringLiteral("trafficSla"), attributes);
    }

    // DOM attributes have no dependable order. A QMap sorts them by name, so a whole set can be
    // compared at once and an unexpected extra attribute also fails the test.
    static QMap<QString, QString> attributesOf(const QDomElement &e)
    {
        QMap<QString, QString> result;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            result.insert(map.item(i).nodeName(), map.item(i).nodeValue());
        return result;
    }

private slots:
    void newSlaSavesFlagsAndTheFiveKeyTexts()
    {
        TrafficSla sla;
        QVERIFY(!sla.isDefault());
        QVERIFY(!sla.optional());
        QVERIFY(!sla.enabled());
        for (int i = 0; i < TrafficSla::TextCount; ++i)
            QVERIFY(sla.text(TrafficSla::Text(i)).isEmpty());
        QDomElement e = element();
        sla.save(e);
        // Three flags and five key texts are written even when unset, which makes eight
        // attributes. The remaining texts are left out while empty.
        const QMap<QString, QString> expected = {
            {"default", "0"},   {"optional", "0"},  {"enabled", "0"},    {"hostTemplate", ""},
            {"hostType", ""},   {"protocol", ""},   {"direction", ""},   {"application", ""},
        };
        QCOMPARE(attributesOf(e), expected);
    }

    void savesOtherTextsOnlyWhenSet()
    {
        TrafficSla sla;
        sla.setCodec(QStringLiteral("G711"));
        sla.setMinMos(QStringLiteral("4.00"));
        QDomElement e = element();
        sla.save(e);
        // The eight that are always present plus codec and minMos.
        QCOMPARE(attributesOf(e).size(), 10);
        QCOMPARE(e.attribute("codec"), QStringLiteral("G711"));
        QCOMPARE(e.attribute("minMos"), QStringLiteral("4.00"));
        QVERIFY(!e.hasAttribute("dscp"));
    }

    void settersChangeOnlyOnNewValues()
    {
        TrafficSla sla;
        sla.setTargetRate(QStringLiteral("10.0"));
        // The flag is set after the rate, because setting a new rate would clear it again.
        sla.setDefault(true);
        QSignalSpy changed(&sla, &TrafficSla::changed);
        // Repeating the current values is no change: it emits nothing and, just as important,
        // leaves the default flag standing.
        sla.setTargetRate(QStringLiteral("10.0"));
        sla.setEnabled(false);
        QCOMPARE(changed.count(), 0);
        QVERIFY(sla.isDefault());

        // One signal covers both effects, the new rate and the cleared default flag.
        sla.setTargetRate(QStringLiteral("12.0"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!sla.isDefault());

        // Two more signals, one for setting the default flag and one for the optional flag, which
        // clears the default again. The count goes from 1 to 3.
        sla.setDefault(true);
        sla.setOptional(true);
        QCOMPARE(changed.count(), 3);
        QVERIFY(!sla.isDefault());
        sla.setDefault(false);
        QCOMPARE(changed.count(), 3);  // the flag was already cleared
        sla.setDefault(true);
        QCOMPARE(changed.count(), 4);
    }

    void everyPropertyRoundTrips()
    {
        TrafficSla original;
        original.setOptional(true);
        original.setEnabled(true);
        // Each text gets a different value, v0, v1 and so on, so two attributes swapped in save()
        // or parse() would be noticed.
        for (int i = 0; i < TrafficSla::TextCount; ++i)
            original.setText(TrafficSla::Text(i), QStringLiteral("v%1").arg(i));
        // Has to come after the loop, since each setText() with a new value resets it.
        original.setDefault(true);
        QDomElement e = element();
        original.save(e);
        QCOMPARE(attributesOf(e).size(), 3 + TrafficSla::TextCount);

        TrafficSla read;
        read.parse(e, QStringLiteral("1.2"));
        QVERIFY(read.isDefault());
        QVERIFY(read.optional());
        QVERIFY(read.enabled());
        for (int i = 0; i < TrafficSla::TextCount; ++i) {
            const auto which = TrafficSla::Text(i);
            QCOMPARE(read.text(which), QStringLiteral("v%1").arg(i));
            // Also ties the names together: textName() has to be the name of a Qt property that
            // returns the same text as text().
            QCOMPARE(read.property(TrafficSla::textName(which).toLatin1()).toString(),
                     read.text(which));
        }
    }

    void parseRules_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("PDA host type") << "hostType" << "PDA" << "hostType" << QVariant("Smartphone");
        QTest::newRow("PDA template") << "hostTemplate" << "PDA" << "hostTemplate" << QVariant("Smartphone");
        // An empty attribute name means that the element carries none. A missing DSCP is read as
        // 0, not as an empty text.
        QTest::newRow("no dscp") << "" << "" << "dscp" << QVariant("0");
        QTest::newRow("dscp") << "dscp" << "46" << "dscp" << QVariant("46");
        QTest::newRow("enabled 1") << "enabled" << "1" << "enabled" << QVariant(true);
        QTest::newRow("enabled TRUE") << "enabled" << "TRUE" << "enabled" << QVariant(true);
        // Flags are true unless the text is empty, 0 or false in whatever case, so even yes
        // switches one on. This is also how QVariant turns a string into a bool.
        QTest::newRow("enabled yes") << "enabled" << "yes" << "enabled" << QVariant(true);
        QTest::newRow("enabled False") << "enabled" << "False" << "enabled" << QVariant(false);
        QTest::newRow("enabled 0") << "enabled" << "0" << "enabled" << QVariant(false);
        QTest::newRow("enabled empty") << "enabled" << "" << "enabled" << QVariant(false);
        QTest::newRow("no optional") << "" << "" << "optional" << QVariant(false);
    }
    void parseRules()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        QDomElement e = attribute.isEmpty() ? element() : element({{attribute, value}});
        TrafficSla sla;
        sla.parse(e, QString());
        // Reading through the property system lets one table check both texts and flags; the
        // expected QVariant holds a QString or a bool accordingly.
        QCOMPARE(sla.property(property.toLatin1()), expected);
    }

    void missingAttributesEmptyTextsAndDefaultComesLast()
    {
        TrafficSla sla;
        sla.setTargetRate(QStringLiteral("10.0"));
        sla.setEnabled(true);
        QSignalSpy changed(&sla, &TrafficSla::changed);
        // The object already has a rate and is enabled, and the element mentions neither, so
        // parsing has to reset both and not merge with the old state.
        QDomElement e = element({{"default", "1"}, {"hostType", "Laptop"}});
        sla.parse(e, QString());
        QCOMPARE(sla.targetRate(), QString());
        QVERIFY(!sla.enabled());
        // The flag survives only if parse() applies it after the other values; applied earlier, it
        // would be cleared by the changes that follow.
        QVERIFY(sla.isDefault());
        // enabled, hostType, dscp, targetRate, then the default flag.
        QCOMPARE(changed.count(), 5);
    }

    void gradingSettings_data()
    {
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("lowerIsBetter");
        // Rates are given in megabits: 10.0 and 5.0 become 10e6 and 5e6. Both directions and the
        // speed test share the same pair of texts.
        QTest::newRow("goodput") << "Upstream Data Goodput" << 10e6 << 5e6 << false;
        QTest::newRow("speed test") << "Downstream UDP Speed Test Forwarding Rate" << 10e6 << 5e6 << false;
        QTest::newRow("forwarding") << "Upstream Data Forwarding Rate" << 10e6 << 5e6 << false;
        QTest::newRow("MOS") << "Downstream Voice MOS" << 4.2 << 4.0 << false;
        // Where lower is better the two limits change places: a target loss of 0 and a minimum
        // loss of 1 come back as target 1.0 and minimum 0.0. The same holds for media loss rate,
        // delay factor and jitter below.
        QTest::newRow("voice loss") << "Upstream Voice Packet Loss" << 1.0 << 0.0 << true;
        QTest::newRow("data loss") << "Downstream Data Packet Loss" << 1.0 << 0.0 << true;
        QTest::newRow("video loss") << "Video Packet Loss" << 1.0 << 0.0 << true;
        QTest::newRow("media loss rate") << "Video Media Loss Rate" << 2.0 << 0.5 << true;
        QTest::newRow("delay factor") << "Video Delay Factor" << 0.15 << 0.0 << true;
        QTest::newRow("video jitter") << "Video Jitter" << 0.5 << 0.0 << true;
        QTest::newRow("data jitter") << "Downstream Data Jitter" << 0.5 << 0.0 << true;
        // Signal strength, co-channel interference and noise use fixed limits here, since no text
        // set in this test holds these numbers.
        QTest::newRow("signal") << "Signal Strength" << -35.0 << -100.0 << false;
        QTest::newRow("current co-channel") << "Current Co-Channel Interference" << 20.0 << 6.0 << false;
        QTest::newRow("noise") << "Noise" << 20.0 << 6.0 << false;
        // SNR is not among the names known to this class and gets the fallback of 100 and 0.
        QTest::newRow("SNR") << "SNR" << 100.0 << 0.0 << false;
        // Names are matched with case, so the lower-case form of the first row also ends in the
        // fallback.
        QTest::newRow("case matters") << "upstream data goodput" << 100.0 << 0.0 << false;
    }
    void gradingSettings()
    {
        QFETCH(QString, metric);
        QFETCH(double, target);
        QFETCH(double, minimum);
        QFETCH(bool, lowerIsBetter);
        TrafficSla sla;
        // Each pair of texts has its own numbers, apart from the zero targets, so a metric reading
        // the wrong pair is likely to show up in the comparison.
        sla.setTargetRate(QStringLiteral("10.0"));
        sla.setMinRate(QStringLiteral("5.0"));
        sla.setTargetMos(QStringLiteral("4.20"));
        sla.setMinMos(QStringLiteral("4.00"));
        sla.setTargetLoss(QStringLiteral("0"));
        sla.setMinLoss(QStringLiteral("1"));
        sla.setTargetVideoMlr(QStringLiteral("0.5"));
        sla.setMinVideoMlr(QStringLiteral("2"));
        sla.setTargetVideoDf(QStringLiteral("0.0"));
        sla.setMinVideoDf(QStringLiteral("0.15"));
        sla.setTargetJitter(QStringLiteral("0.00"));
        sla.setMinJitter(QStringLiteral("0.50"));
        const MetricConfig config = sla.metricConfig(metric);
        QCOMPARE(config.target(), target);
        QCOMPARE(config.minimum(), minimum);
        QCOMPARE(config.lowerIsBetter(), lowerIsBetter);
        QCOMPARE(config.parent(), nullptr);
    }

    void textsThatAreNotNumbersGradeWithZero()
    {
        TrafficSla sla;
        sla.setTargetRate(QStringLiteral("fast"));
        // Unlike fast, the text nan is accepted by Qt's conversion to double and yields a NaN, so
        // it needs a check of its own to end up as 0.
        sla.setMinRate(QStringLiteral("nan"));
        const MetricConfig config = sla.metricConfig(QStringLiteral("Upstream Data Goodput"));
        QCOMPARE(config.target(), 0.0);
        QCOMPARE(config.minimum(), 0.0);
    }

    void copyAndAssignmentTakeFlagsAndTexts()
    {
        QObject owner;
        TrafficSla original(&owner);
        original.setHostType(QStringLiteral("VoFi"));
        original.setEnabled(true);
        original.setDefault(true);
        TrafficSla copy(original);
        // The parent is not copied; the copy belongs to its scope even though the original has an
        // owner.
        QCOMPARE(copy.parent(), nullptr);
        QCOMPARE(copy.hostType(), QStringLiteral("VoFi"));
        QVERIFY(copy.enabled());
        QVERIFY(copy.isDefault());
        TrafficSla assigned;
        QSignalSpy changed(&assigned, &TrafficSla::changed);
        // Flags and texts are taken over directly, without a signal. The default flag arrives
        // intact, which it would not if the texts were assigned after it through the setters.
        assigned = original;
        QCOMPARE(assigned.hostType(), QStringLiteral("VoFi"));
        QVERIFY(assigned.isDefault());
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTrafficSla)
#include "tst_trafficsla.moc"
