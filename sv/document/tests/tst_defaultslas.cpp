/*
 * Checks the configuration that Config builds by default, and the grading figures derived from it,
 * with Qt Test. One shared Config is filled once before the tests and from then on is just read,
 * so the tests that need other rows build a local Config of their own. The larger expectations are
 * tables: Qt Test runs a function named with the suffix _data first, then calls the matching test
 * once per table row. The later tests compare ecosystem group sizes and bit rates with numbers
 * worked out by hand from client counts, packet rates and packet sizes.
 */
#include "base/hosttypes.h"
#include "config.h"
#include "ecosystemtype.h"
#include "metricconfig.h"
#include "network.h"
#include "signalsla.h"
#include "trafficsla.h"

#include <QtTest>

// Qt Test calls the private slots in the order of their declaration and treats a slot ending in
// _data as the table for the slot of the same name, so the two must be renamed together. Helpers
// such as RateFixture stay outside that section.
class TestDefaultSlas : public QObject
{
    Q_OBJECT

    Config m_defaults;

    // A configuration with one ecosystem row and the given SLAs for its host type.
    struct RateFixture
    {
        Config config;
        // Points to the row tied to config, so that a test can change it after construction. It is
        // useful just as long as the fixture's config lives.
        EcosystemDetail *row;

        explicit RateFixture(const QString &clients)
        {
            // Passing the ecosystem type to the constructor is the one step that links the row to
            // config; the rate tests find it there with no further call.
            row = new EcosystemDetail(config.createEcosystemType(QStringLiteral("T")));
            // This must be the same host type that add() gives its SLAs. Rates are summed for SLAs
            // whose host type has an ecosystem row, so a mismatch would turn the expected sums
            // into 0.
            row->setHostType(QStringLiteral("Tablet"));
            row->setTargetClient(clients);
        }
        // protocol, direction, application, packet size, target rate
        TrafficSla *add(const QStringList &texts, bool enabled = true, bool optional = false)
        {
            // The SLA is created inside config and then filled in, so it already belongs to the
            // configuration when the setters run. The returned pointer may be ignored, as the
            // tests here do.
            TrafficSla *sla = config.createTrafficSla();
            sla->setHostType(QStringLiteral("Tablet"));
            // value() gives an empty string for an index past the end, so a list that is too short
            // leaves the later fields empty instead of stopping the test. The order of the five
            // texts matters.
            sla->setProtocol(texts.value(0));
            sla->setDirection(texts.value(1));
            sla->setApplication(texts.value(2));
            // Set on each SLA, whatever its application. The expected figures for "Data" follow
            // from the target rate and packet size alone, so the codec matters just for "Voice".
            sla->setCodec(QStringLiteral("G711"));
            sla->setPacketSize(texts.value(3));
            sla->setTargetRate(texts.value(4));
            sla->setEnabled(enabled);
            sla->setOptional(optional);
            return sla;
        }
    };

private slots:
    // Qt Test runs this once before the other tests. Everything that reads m_defaults depends on
    // it, and a test that changed m_defaults would alter what later tests see. The one call also
    // brings the Generic ecosystem, the Open network and the signal SLA checked below.
    void initTestCase() { m_defaults.createDefaultSlas(); }

    void defaultTrafficSlas_data()
    {
        // Order of the texts: host type, protocol, direction, application, codec, DSCP, packet
        // size. The goals are pairs of target and minimum for rate, loss, jitter, MOS, video MLR
        // and video DF. Both orders must stay in step with the lists built in
        // defaultTrafficSlas().
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("optional");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("goals");
        QTest::newRow("row 1")
            << QStringList{"Laptop", "HTTP", "Upstream", "Data", "NA", "0", "1460"} << false << true
            << QStringList{"0.02", "0.01", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 2")
            << QStringList{"Laptop", "HTTP", "Downstream", "Data", "NA", "0", "1460"} << false << true
            << QStringList{"10.0", "5.0", "", "", "", "", "", "", "", "", "", ""};
        // An empty goal means that the SLA sets no value for that measure. Voice has goals for
        // loss and MOS but none for rate, while the video row below has loss, jitter, MLR and DF.
        QTest::newRow("row 3")
            << QStringList{"Laptop", "UDP", "LoopbackDownstream", "Voice", "G711", "56", "210"} << false << true
            << QStringList{"", "", "0", "1", "", "", "4.20", "4.00", "", "", "", ""};
        QTest::newRow("row 4")
            << QStringList{"Laptop", "RTP", "Downstream", "Video", "MPEG-2", "40", "1328"} << false << true
            << QStringList{"", "", "0", "1", "0.00", "0.50", "", "", "0", "1", "0.0", "0.15"};
        QTest::newRow("row 5")
            << QStringList{"Laptop", "TCP", "Upstream", "Data", "NA", "0", "1460"} << true << false
            << QStringList{"20.00", "5.00", "", "", "", "", "", "", "", "", "", ""};
        // Optional and enabled are separate flags: this row is optional yet enabled, while its
        // upstream partner in row 5 is optional and disabled.
        QTest::newRow("row 6")
            << QStringList{"Laptop", "TCP", "Downstream", "Data", "NA", "0", "1460"} << true << true
            << QStringList{"20.00", "5.00", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 7")
            << QStringList{"Laptop", "UDP", "Upstream", "Data", "NA", "0", "1460"} << true << false
            << QStringList{"30.00", "10.00", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 8")
            << QStringList{"Laptop", "UDP", "Downstream", "Data", "NA", "0", "1460"} << true << false
            << QStringList{"30.00", "10.00", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 9")
            << QStringList{"Smartphone", "HTTP", "Upstream", "Data", "NA", "0", "1460"} << false << true
            << QStringList{"0.02", "0.01", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 10")
            << QStringList{"Smartphone", "HTTP", "Downstream", "Data", "NA", "0", "1460"} << false << true
            << QStringList{"5.00", "2.00", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 11")
            << QStringList{"Smartphone", "UDP", "LoopbackDownstream", "Voice", "G711", "56", "210"} << false << true
            << QStringList{"", "", "0", "1", "", "", "4.20", "4.00", "", "", "", ""};
        QTest::newRow("row 12")
            << QStringList{"Smartphone", "TCP", "Upstream", "Data", "NA", "0", "1460"} << true << false
            << QStringList{"20.00", "5.00", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 13")
            << QStringList{"Smartphone", "TCP", "Downstream", "Data", "NA", "0", "1460"} << true << true
            << QStringList{"20.00", "5.00", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 14")
            << QStringList{"Smartphone", "UDP", "Upstream", "Data", "NA", "0", "1460"} << true << false
            << QStringList{"30.00", "10.00", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 15")
            << QStringList{"Smartphone", "UDP", "Downstream", "Data", "NA", "0", "1460"} << true << false
            << QStringList{"30.00", "10.00", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 16")
            << QStringList{"Patient Monitor", "TCP", "Upstream", "Data", "NA", "0", "468"} << false << true
            << QStringList{"0.02", "0.01", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 17")
            << QStringList{"Patient Monitor", "TCP", "Downstream", "Data", "NA", "0", "468"} << false << true
            << QStringList{"0.02", "0.01", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 18")
            << QStringList{"Scanner", "UDP", "Upstream", "Data", "NA", "0", "468"} << false << true
            << QStringList{"0.02", "0.01", "0", "10", "0.00", "0.50", "", "", "", "", "", ""};
        QTest::newRow("row 19")
            << QStringList{"Scanner", "UDP", "Downstream", "Data", "NA", "0", "468"} << false << true
            << QStringList{"0.02", "0.01", "0", "10", "0.00", "0.50", "", "", "", "", "", ""};
        QTest::newRow("row 20")
            << QStringList{"VoFi", "UDP", "LoopbackDownstream", "Voice", "G711", "56", "210"} << false << true
            << QStringList{"", "", "0", "10", "", "", "4.20", "4.00", "", "", "", ""};
        // The ecosystem host types have their own SLAs with lower rates: 0.02 downstream here
        // against 10.0 for the plain Laptop in row 2. These rows feed the expected sums in
        // defaultRateGradingSettings_data().
        QTest::newRow("row 21")
            << QStringList{"Ecosystem Laptop", "HTTP", "Upstream", "Data", "NA", "0", "1460"} << false << true
            << QStringList{"0.02", "0.01", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 22")
            << QStringList{"Ecosystem Laptop", "HTTP", "Downstream", "Data", "NA", "0", "1460"} << false << true
            << QStringList{"0.02", "0.01", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 23")
            << QStringList{"Ecosystem Laptop", "UDP", "LoopbackDownstream", "Voice", "G711", "56", "210"} << false << true
            << QStringList{"", "", "0", "1", "", "", "4.20", "4.00", "", "", "", ""};
        // Disabled but not optional, unlike the other disabled rows. Enabling it by default would
        // also change the expected default rates, which leave video out.
        QTest::newRow("row 24")
            << QStringList{"Ecosystem Laptop", "RTP", "Downstream", "Video", "MPEG-2", "40", "1328"} << false << false
            << QStringList{"", "", "0", "1", "0.00", "0.50", "", "", "0", "1", "0.0", "0.15"};
        QTest::newRow("row 25")
            << QStringList{"Ecosystem Smartphone", "HTTP", "Upstream", "Data", "NA", "0", "1460"} << false << true
            << QStringList{"0.02", "0.01", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 26")
            << QStringList{"Ecosystem Smartphone", "HTTP", "Downstream", "Data", "NA", "0", "1460"} << false << true
            << QStringList{"0.02", "0.01", "", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("row 27")
            << QStringList{"Ecosystem Smartphone", "UDP", "LoopbackDownstream", "Voice", "G711", "56", "210"} << false << true
            << QStringList{"", "", "0", "1", "", "", "4.20", "4.00", "", "", "", ""};
    }
    void defaultTrafficSlas()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, optional);
        QFETCH(bool, enabled);
        QFETCH(QStringList, goals);
        // The row number is read from the tag after the four characters "row ", so "row 12" gives
        // 12 and selects index 11. Tags must keep this form and match the order in which the SLAs
        // are created.
        const int row = QString::fromLatin1(QTest::currentDataTag()).mid(4).toInt();
        const QList<TrafficSla *> slas = m_defaults.trafficSlas();
        // QCOMPARE leaves the function when it fails, so at() below is not reached with a list of
        // another length.
        QCOMPARE(slas.size(), 27);
        const TrafficSla *sla = slas.at(row - 1);
        QVERIFY(sla->isDefault());
        QCOMPARE(sla->optional(), optional);
        QCOMPARE(sla->enabled(), enabled);
        // For a default SLA the template name equals its host type, which is the first text of the
        // row.
        QCOMPARE(sla->hostTemplate(), texts[0]);
        const QStringList actualTexts = {sla->hostType(), sla->protocol(), sla->direction(),
                                         sla->application(), sla->codec(), sla->dscp(),
                                         sla->packetSize()};
        QCOMPARE(actualTexts, texts);
        const QStringList actualGoals = {
            sla->targetRate(),     sla->minRate(),     sla->targetLoss(),    sla->minLoss(),
            sla->targetJitter(),   sla->minJitter(),   sla->targetMos(),     sla->minMos(),
            sla->targetVideoMlr(), sla->minVideoMlr(), sla->targetVideoDf(), sla->minVideoDf()};
        QCOMPARE(actualGoals, goals);
    }

    void defaultsAreDefaultAndUseOnlyBuiltInHostTypes()
    {
        QVERIFY(m_defaults.trafficSlasAreDefault());
        // Compares the lists element by element, so the order of the host types counts as well as
        // their names.
        QCOMPARE(m_defaults.hostTypes(), builtInHostTypes());
        QList<int> disabled, optional;
        // Collects numbers starting at 1, so a failure names the same rows as the tags "row 1" to
        // "row 27".
        for (int i = 0; i < 27; ++i) {
            if (!m_defaults.trafficSlas().at(i)->enabled())
                disabled << i + 1;
            if (m_defaults.trafficSlas().at(i)->optional())
                optional << i + 1;
        }
        // The extra parentheses are needed: the preprocessor would otherwise take the commas
        // inside the braces as separators between macro arguments.
        QCOMPARE(disabled, (QList<int>{5, 7, 8, 12, 14, 15, 24}));
        QCOMPARE(optional, (QList<int>{5, 6, 7, 8, 12, 13, 14, 15}));
    }

    void defaultSignalSla()
    {
        const SignalSla *signal = m_defaults.signalSla();
        // Stops the test on a null pointer before it is used below.
        QVERIFY(signal);
        // The limits are held as text, so the comparison is of exact strings: "-45.0" would fail
        // although the number is the same.
        QCOMPARE(signal->targetRfSignal(), QStringLiteral("-45"));
        QCOMPARE(signal->minRfSignal(), QStringLiteral("-65"));
        QCOMPARE(signal->targetCoChannelSignal(), QStringLiteral("25"));
        QCOMPARE(signal->minCoChannelSignal(), QStringLiteral("15"));
        QCOMPARE(signal->targetPhyRate(), QStringLiteral("78"));
        QCOMPARE(signal->minPhyRate(), QStringLiteral("26"));
    }

    void genericEcosystem_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("targetClient");
        QTest::addColumn<QString>("hostType");
        QTest::newRow("1") << 0 << "5" << "Ecosystem Laptop";
        QTest::newRow("2") << 1 << "5" << "Ecosystem Smartphone";
        // A target of 0 clients keeps the host type listed in the ecosystem but adds nothing to
        // the group targets or the rates.
        QTest::newRow("3") << 2 << "0" << "Patient Monitor";
        QTest::newRow("4") << 3 << "0" << "Scanner";
        QTest::newRow("5") << 4 << "0" << "VoFi";
    }
    void genericEcosystem()
    {
        QFETCH(int, index);
        QFETCH(QString, targetClient);
        QFETCH(QString, hostType);
        QCOMPARE(m_defaults.ecosystemTypes().size(), 1);
        QCOMPARE(m_defaults.ecosystemTypes().at(0)->name(), QStringLiteral("Generic"));
        const QList<EcosystemDetail *> rows = m_defaults.ecosystemDetails(QStringLiteral("Generic"));
        QCOMPARE(rows.size(), 5);
        const EcosystemDetail *row = rows.at(index);
        QCOMPARE(row->targetClient(), targetClient);
        QCOMPARE(row->hostType(), hostType);
        QCOMPARE(row->network(), QStringLiteral("Open"));
        QCOMPARE(row->power(), QStringLiteral("14"));
        // The rows come from the defaults, yet isDefault() is false for them, unlike the default
        // traffic SLAs.
        QVERIFY(!row->isDefault());
        QVERIFY(row->enabled());
    }

    void openNetwork()
    {
        QCOMPARE(m_defaults.networks().size(), 1);
        const Network *open = m_defaults.networks().at(0);
        QCOMPARE(open->name(), QStringLiteral("Open"));
        QCOMPARE(open->ssid(), QStringLiteral("OPEN"));
        QVERIFY(open->webAuthName().isEmpty());
        QVERIFY(open->webAuthPassword().isEmpty());
        QVERIFY(!open->addressing().isStatic);
        QCOMPARE(open->security().authenticationMethod, QStringLiteral("Open"));
        QCOMPARE(open->security().encryptionType, QStringLiteral("None"));
        QVERIFY(open->security().pskKey.isEmpty());
        // The network counts as in use because the rows of the Generic ecosystem name "Open" as
        // their network.
        QVERIFY(m_defaults.networkInUse(m_defaults.networks().at(0)));
    }

    void defaultEcosystemsAreAddedAgainWithoutLooking()
    {
        Config config;
        // The second call does not search for existing entries, so it adds another ecosystem type
        // and another network named "Open". Names are therefore not unique, and a caller that
        // wants one set must call this once. No traffic SLAs are created by it.
        config.createDefaultEcosystems();
        config.createDefaultEcosystems();
        QCOMPARE(config.ecosystemTypes().size(), 2);
        QCOMPARE(config.networkNames(), (QStringList{"Open", "Open"}));
        QVERIFY(config.trafficSlas().isEmpty());
    }

    void groupGradingSettings_data()
    {
        QTest::addColumn<QVariant>("grouping");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("minimum");
        // The minimum is half the target rounded down to a whole client: 5 clients give 2.5, hence
        // 2. A trailing "_3" does not affect which host type matches.
        QTest::newRow("with number") << QVariant("Ecosystem Laptop_3") << 5.0 << 2.0;
        // Blanks are ignored when tag and host type are compared, so this still matches "Ecosystem
        // Smartphone". Letter case is not ignored, as the "case matters" row shows.
        QTest::newRow("without blank") << QVariant("EcosystemSmartphone_1") << 5.0 << 2.0;
        QTest::newRow("extra blanks") << QVariant(" Ecosystem  Laptop ") << 5.0 << 2.0;
        QTest::newRow("scanner") << QVariant("Scanner_2") << 0.0 << 0.0;
        QTest::newRow("case matters") << QVariant("ecosystem laptop") << 0.0 << 0.0;
        // An invalid QVariant stands for a tag that is absent, as opposed to one that is present
        // but empty.
        QTest::newRow("missing tag") << QVariant() << 0.0 << 0.0;
    }
    void groupGradingSettings()
    {
        QFETCH(QVariant, grouping);
        QFETCH(double, target);
        QFETCH(double, minimum);
        // The unrelated tag stays in the hash, so the "missing tag" case tests a hash without
        // "grouping" and not an empty one.
        QHash<QString, QString> tags = {{"other", "x"}};
        if (grouping.isValid())
            tags.insert(QStringLiteral("grouping"), grouping.toString());
        const MetricConfig config = m_defaults.ecosystemGroupMetricConfig(tags);
        // QCOMPARE on doubles allows a tiny relative difference. Against 0.0 that tolerance is
        // zero, so those rows need an exact 0.
        QCOMPARE(config.target(), target);
        QCOMPARE(config.minimum(), minimum);
        QVERIFY(!config.lowerIsBetter());
        QCOMPARE(config.parent(), nullptr);
    }

    void groupsAddUpAcrossTypesAndMatchBlankHostTypesToAMissingTag()
    {
        Config config;
        config.createDefaultEcosystems();
        EcosystemType *second = config.createEcosystemType(QStringLiteral("More"));
        auto *laptops = new EcosystemDetail(second);
        laptops->setHostType(QStringLiteral("Ecosystem Laptop"));
        laptops->setTargetClient(QStringLiteral("6"));
        // Disabled rows still count towards the group, so this one adds its 6 clients to the 5 of
        // the Generic row.
        laptops->setEnabled(false);
        auto *blank = new EcosystemDetail(second);
        // A host type made of blanks is equal to an empty one once blanks are ignored, and a
        // missing tag is looked up as empty too.
        blank->setHostType(QStringLiteral("  "));
        blank->setTargetClient(QStringLiteral("3"));
        auto *notANumber = new EcosystemDetail(second);
        notANumber->setHostType(QStringLiteral("VoFi"));
        // Text that is no number counts as 0 clients and does not spoil the sum.
        notANumber->setTargetClient(QStringLiteral("many"));

        const auto group = [&](const QString &tag) {
            return config.ecosystemGroupMetricConfig({{"grouping", tag}});
        };
        // Rows of the same host type are summed across both ecosystem types: 5 + 6 = 11. Half of
        // that is 5.5, rounded down to 5 for the minimum.
        QCOMPARE(group(QStringLiteral("Ecosystem Laptop_1")).target(), 11.0);
        QCOMPARE(group(QStringLiteral("Ecosystem Laptop_1")).minimum(), 5.0);
        QCOMPARE(group(QStringLiteral("VoFi")).target(), 0.0);
        const MetricConfig missing = config.ecosystemGroupMetricConfig({});
        // Matches just the blank row with its 3 clients; half is 1.5, so the minimum is 1.
        QCOMPARE(missing.target(), 3.0);
        QCOMPARE(missing.minimum(), 1.0);
    }

    void defaultRateGradingSettings_data()
    {
        // Per ecosystem host type (5 clients each): HTTP up and down at 2 packets
        // of 1404 + 58 bytes, and loopback voice at 50 packets of 154 + 46 bytes
        // both ways; the disabled video row counts nothing.
        const double perHostType = (2 * 1462 + 50 * 200) * 8.0 * 5;
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("target");
        // Two host types have clients, laptop and smartphone, which gives 2 * 516960 = 1033920.
        // The four metrics agree because HTTP has the same rate both ways and loopback voice
        // counts in each direction.
        QTest::newRow("upstream tx") << "Ecosystem Upstream Tx Rate" << 2 * perHostType;
        QTest::newRow("upstream rx") << "Ecosystem Upstream Rx Rate" << 2 * perHostType;
        QTest::newRow("downstream tx") << "Ecosystem Downstream Tx Rate" << 2 * perHostType;
        QTest::newRow("downstream rx") << "Ecosystem Downstream Rx Rate" << 2 * perHostType;
        // A metric name that is not one of the four rates gives a target of 0.
        QTest::newRow("other metric") << "Ecosystem Traffic" << 0.0;
    }
    void defaultRateGradingSettings()
    {
        QFETCH(QString, metric);
        QFETCH(double, target);
        const MetricConfig config = m_defaults.ecosystemRateMetricConfig(metric);
        QCOMPARE(config.target(), target);
        // Unlike the client groups, the minimum rate is exactly half the target, with no rounding.
        QCOMPARE(config.minimum(), target * 0.5);
        QVERIFY(!config.lowerIsBetter());
        QCOMPARE(config.parent(), nullptr);
    }

    void ratesSplitByDirection()
    {
        RateFixture fixture(QStringLiteral("2"));
        fixture.row->setEnabled(false);  // rows count whether enabled or not
        // 27 packets of 412 + 46 bytes upstream; 86 packets of 1404 + 58 downstream.
        fixture.add({"UDP", "Upstream", "Data", "468", "0.1"});
        fixture.add({"TCP", "Downstream", "Data", "1460", "1"});
        // This disabled SLA and the optional one below ask for 50 Mbit/s each, so counting either
        // by mistake would show clearly in the sums.
        fixture.add({"TCP", "Downstream", "Data", "1460", "50"}, false);
        fixture.add({"UDP", "Upstream", "Data", "1460", "50"}, true, true);
        // Packets * bytes * 8 bits * 2 clients: 197856 bits per second up, and 2011712 down.
        const double up = 27 * 458 * 8.0 * 2;
        const double down = 86 * 1462 * 8.0 * 2;
        const Config &config = fixture.config;
        QCOMPARE(config.ecosystemRateMetricConfig("Ecosystem Upstream Tx Rate").target(), up);
        // Upstream Rx takes the downstream flows, and Downstream Rx the upstream ones. Each flow
        // thus appears in two metrics, once as sent and once as received.
        QCOMPARE(config.ecosystemRateMetricConfig("Ecosystem Upstream Rx Rate").target(), down);
        QCOMPARE(config.ecosystemRateMetricConfig("Ecosystem Downstream Tx Rate").target(), down);
        QCOMPARE(config.ecosystemRateMetricConfig("Ecosystem Downstream Rx Rate").target(), up);
        QCOMPARE(config.ecosystemRateMetricConfig("Ecosystem Upstream Tx Rate").minimum(), up / 2);
    }

    void loopbackUpstreamCountsBothWaysAndFractionalClientsCount()
    {
        RateFixture fixture(QStringLiteral("0.5"));
        // The target rate is empty, so the 50 packets per second do not come from it but from the
        // voice stream itself.
        fixture.add({"UDP", "LoopbackUpstream", "Voice", "210", ""});
        // Half a client gives 10000 * 8 * 0.5 = 40000 bits per second. Reading the client count as
        // a whole number would lose the fraction and change the result.
        const double both = 50 * 200 * 8.0 * 0.5;
        QCOMPARE(fixture.config.ecosystemRateMetricConfig("Ecosystem Upstream Tx Rate").target(), both);
        QCOMPARE(fixture.config.ecosystemRateMetricConfig("Ecosystem Upstream Rx Rate").target(), both);
    }

    void largeRatesDoNotWrap()
    {
        // Without a limit, 1e9 Mbit/s would need about 1.9 thousand million packets of 65591 bytes
        // per second. The expected 429496729 is a tenth of the largest unsigned 32-bit number,
        // rounded down.
        RateFixture fixture(QStringLiteral("1"));
        // The highest packet rate a flow has (its frame count must fit 32 bits),
        // with packets of 65535 bytes: far more bytes per second than 32 bits hold.
        fixture.add({"UDP", "Upstream", "Data", "65591", "1e9"});
        const MetricConfig config =
            fixture.config.ecosystemRateMetricConfig(QStringLiteral("Ecosystem Upstream Tx Rate"));
        // The literal is a double so that the product is not computed in int, where it would
        // overflow. The result, about 2.25e14, is below 2^53 and so is held exactly.
        QCOMPARE(config.target(), 429496729.0 * (65535 + 46) * 8);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDefaultSlas)
#include "tst_defaultslas.moc"
