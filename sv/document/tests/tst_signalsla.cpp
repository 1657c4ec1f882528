/*
 * Checks how SignalSla turns six threshold texts into grading limits, and how those texts survive
 * saving, parsing and copying. The table-driven cases push a list of texts through fill(), ask
 * metricConfig() for a metric name and compare the target and minimum that come back. The
 * remaining cases count the changed signal with a spy or look at the XML attributes directly. Each
 * test builds its own objects, so no test depends on another having run first.
 */
#include "metricconfig.h"
#include "signalsla.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest>

class TestSignalSla : public QObject
{
    Q_OBJECT

    static void fill(SignalSla &sla, const QStringList &texts)
    {
        // The list order is fixed: target before minimum, for RF signal, co-channel and then PHY
        // rate. value() yields an empty string past the end of the list, so a short or empty list
        // leaves the remaining texts empty instead of asserting.
        sla.setTargetRfSignal(texts.value(0));
        sla.setMinRfSignal(texts.value(1));
        sla.setTargetCoChannelSignal(texts.value(2));
        sla.setMinCoChannelSignal(texts.value(3));
        sla.setTargetPhyRate(texts.value(4));
        sla.setMinPhyRate(texts.value(5));
    }

private slots:
    void gradingSettings_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("minimum");
        const QStringList defaults = {"-45", "-65", "25", "15", "78", "26"};
        QTest::newRow("signal strength") << defaults << "Signal Strength" << -45.0 << -65.0;
        QTest::newRow("contains signal strength")
            << defaults << "Peak Signal Strength" << -45.0 << -65.0;
        QTest::newRow("current co-channel")
            << defaults << "Current Co-Channel Interference" << 25.0 << 15.0;
        QTest::newRow("co-channel") << defaults << "Co-Channel Interference" << 25.0 << 15.0;
        QTest::newRow("SNR") << defaults << "SNR" << 25.0 << 15.0;
        QTest::newRow("noise") << defaults << "Noise" << 25.0 << 15.0;
        // Noise has to match as a whole name. Noise Floor falls back to 100 and 0, whereas signal
        // strength is also recognised inside Peak Signal Strength.
        QTest::newRow("noise is exact") << defaults << "Noise Floor" << 100.0 << 0.0;
        QTest::newRow("PHY rate") << defaults << "PHY Rate" << 78e6 << 26e6;
        // PHY rate texts are scaled by a million: 4804 becomes 4804000000, which is above the
        // unsigned 32-bit limit of 4294967295, so the product needs a wider type.
        QTest::newRow("PHY rate above 32 bits")
            << QStringList{"", "", "", "", "4804", "2402"} << "PHY Rate" << 4804e6 << 2402e6;
        QTest::newRow("used bssid") << defaults << "Used Bssid" << 100.0 << 0.0;
        // Signal texts are read as whole numbers, so -45.5 gives 0 and not -45, the same result as
        // for x.
        QTest::newRow("not an integer")
            << QStringList{"-45.5", "x", "6.5", "", "", ""} << "Signal Strength" << 0.0 << 0.0;
        QTest::newRow("empty texts") << QStringList() << "SNR" << 0.0 << 0.0;
    }
    void gradingSettings()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, metric);
        QFETCH(double, target);
        QFETCH(double, minimum);
        SignalSla sla;
        fill(sla, texts);
        const MetricConfig config = sla.metricConfig(metric);
        QCOMPARE(config.target(), target);
        QCOMPARE(config.minimum(), minimum);
        QCOMPARE(config.lowerIsBetter(), false);
        QCOMPARE(config.parent(), nullptr);
    }

    void settersEmitOnlyForNewTexts()
    {
        SignalSla sla;
        QSignalSpy changed(&sla, &SignalSla::changed);
        // The text of a new object is already empty, so a null string is no change. Of the next
        // two calls only the first brings a new text, which leaves one signal in total.
        sla.setTargetRfSignal(QString());
        sla.setTargetRfSignal(QStringLiteral("-45"));
        sla.setTargetRfSignal(QStringLiteral("-45"));
        QCOMPARE(changed.count(), 1);
    }

    void savesAllSixTextsAlways()
    {
        QDomDocument doc;
        QDomElement element = doc.createElement(QStringLiteral("signalSla"));
        SignalSla sla;
        sla.setTargetPhyRate(QStringLiteral("78"));
        sla.save(element);
        const QDomNamedNodeMap attributes = element.attributes();
        QCOMPARE(attributes.count(), 6);
        QCOMPARE(element.attribute("targetPhyRate"), QStringLiteral("78"));
        QVERIFY(element.hasAttribute("minRfSignal"));
        // The fallback would be returned if the attribute were absent, so an empty result shows
        // that an unset text is still written.
        QCOMPARE(element.attribute("minRfSignal", "missing"), QString());
    }

    void parseRoundTripsAndDefaultsThePhyRates()
    {
        QDomDocument doc;
        QDomElement element = doc.createElement(QStringLiteral("signalSla"));
        SignalSla original;
        fill(original, {"-45", "-65", "25", "15", "78", "26"});
        original.save(element);

        SignalSla read;
        QSignalSpy changed(&read, &SignalSla::changed);
        read.parse(element, QStringLiteral("1.2"));
        // The reader starts with six empty texts and each of them receives a value, hence six
        // signals.
        QCOMPARE(changed.count(), 6);
        QCOMPARE(read.targetRfSignal(), QStringLiteral("-45"));
        QCOMPARE(read.minCoChannelSignal(), QStringLiteral("15"));
        QCOMPARE(read.minPhyRate(), QStringLiteral("26"));

        QDomElement bare = doc.createElement(QStringLiteral("signalSla"));
        // The same object is parsed again, so the earlier -45 has to be cleared. Absent attributes
        // give empty texts, except for the PHY rates, which fall back to 54 and 11.
        read.parse(bare, QString());
        QCOMPARE(read.targetRfSignal(), QString());
        QCOMPARE(read.targetPhyRate(), QStringLiteral("54"));
        QCOMPARE(read.minPhyRate(), QStringLiteral("11"));
        QCOMPARE(read.metricConfig(QStringLiteral("Signal Strength")).target(), 0.0);
    }

    void copyAndAssignmentTakeTheTexts()
    {
        QObject owner;
        SignalSla original(&owner);
        fill(original, {"1", "2", "3", "4", "5", "6"});
        SignalSla copy(original);
        QCOMPARE(copy.parent(), nullptr);
        QCOMPARE(copy.minPhyRate(), QStringLiteral("6"));
        SignalSla assigned;
        QSignalSpy changed(&assigned, &SignalSla::changed);
        assigned = original;
        QCOMPARE(assigned.targetCoChannelSignal(), QStringLiteral("3"));
        // Assignment replaces the texts silently, so listeners on changed are not told about it.
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSignalSla)
#include "tst_signalsla.moc"
