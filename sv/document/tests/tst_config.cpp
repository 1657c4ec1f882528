/*
 * Tests the configuration as owner of its traffic SLAs, signal SLA, networks and ecosystems: what
 * it announces, when it deletes children, how it is copied and how it is saved and read. Save
 * tests pass through XML text and compare canonical forms, with secrets unsealed where there are
 * any. Some replaced children are detached at once but deleted later, so pending deletions are
 * delivered after each test and, where a test checks them, within it.
 */
#include "base/hosttypes.h"
#include "base/notice.h"
#include "config.h"
#include "domtesting.h"
#include "ecosystemtype.h"
#include "network.h"
#include "secretprotector.h"
#include "signalsla.h"
#include "trafficsla.h"

#include <QDomDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

class TestConfig : public QObject
{
    Q_OBJECT

    Notifications m_notifications;
    // Declared after m_notifications, whose address it takes, so it is built later and destroyed
    // first.
    NoticeRouter m_router{&m_notifications};

    // The caller supplies the document, so that it outlives the element returned. Broken XML is a
    // mistake in the test itself and ends the run at once.
    static QDomElement parsed(const QString &xml, QDomDocument &doc)
    {
        if (!doc.setContent(xml))
            qFatal("bad test XML");
        return doc.documentElement();
    }

    // Saves the configuration, writes the document out as text and parses it back.
    static QDomElement savedAndReparsed(Config &config, QDomDocument &doc)
    {
        // Going through text brings in escaping and white space handling, which a tree kept in
        // memory would skip.
        QDomDocument out;
        QDomElement element = out.createElement(QStringLiteral("config"));
        out.appendChild(element);
        config.save(element);
        return parsed(out.toString(1), doc);
    }

    // Test functions do not return to an event loop between their steps, so objects passed to
    // deleteLater() stay alive until this is called.
    static void deleteDetached()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Compares secrets by what they protect: each save seals them afresh.
    static QString readableSecret(const QString &tag, const QString &attribute, const QString &value)
    {
        // The network attributes that are sealed when saved. One missing from this list would make
        // two saves of the same network compare as different.
        static const QStringList secrets = {"webAuthPassword", "wepKey", "pskKey",
                                            "eapTlsPassword", "eapTtlsPassword", "leapPassword"};
        // Attributes of other elements pass through unchanged, even if they share a name with a
        // secret.
        if (tag != QLatin1String("network") || !secrets.contains(attribute))
            return value;
        return SecretProtector::forCurrentUser().unprotect(value).value;
    }

private slots:
    void init() { m_router.install(); }
    void cleanup() { deleteDetached(); }

    // The alias starts out null, while the repository address is empty but not null. QCOMPARE
    // treats those two as equal texts, so isNull() is asked separately.
    void newConfigurationHasPlaceholderTextsAndNoChildren()
    {
        Config config;
        const QString placeholder = QStringLiteral(
            "Change this by clicking on the <Report> icon and then the <Assessment Information> button.");
        QVERIFY(config.alias().isNull());
        QCOMPARE(config.siteLocation(), placeholder);
        QCOMPARE(config.testedBy(), placeholder);
        QCOMPARE(config.testDescription(), placeholder);
        QVERIFY(!config.repositoryServerAddrPort().isNull());
        QVERIFY(config.repositoryServerAddrPort().isEmpty());
        QVERIFY(config.trafficSlas().isEmpty());
        QCOMPARE(config.signalSla(), nullptr);
        QVERIFY(config.networks().isEmpty());
        QVERIFY(config.ecosystemTypes().isEmpty());
        // With no traffic SLA there is none that differs from its default, so the answer is true.
        QVERIFY(config.trafficSlasAreDefault());
        QCOMPARE(config.hostTypes(), builtInHostTypes());
    }

    void textSettersEmitOnlyForNewTexts()
    {
        Config config;
        QSignalSpy changed(&config, &Config::changed);
        config.setAlias(QStringLiteral("a"));
        config.setAlias(QStringLiteral("a"));
        config.setSiteLocation(QStringLiteral("Ward 4"));
        config.setTestedBy(QStringLiteral("me"));
        config.setTestDescription(QStringLiteral("walk"));
        config.setRepositoryServerAddrPort(QStringLiteral("10.0.0.1:18100"));
        config.setRepositoryServerAddrPort(QStringLiteral("10.0.0.1:18100"));
        // Seven calls give five signals, because the repeated alias and the repeated address are
        // silent.
        QCOMPARE(changed.count(), 5);
        QCOMPARE(config.repositoryServerAddrPort(), QStringLiteral("10.0.0.1:18100"));
    }

    // Each child's own change reaches the configuration, also of children adopted
    // later; children taken away no longer count.
    void childrenChangesAreTheConfigurationsChanges()
    {
        Config config;
        // Provides one child of each kind, so that the four edits below cover them all.
        config.createDefaultSlas();
        QSignalSpy changed(&config, &Config::changed);
        config.trafficSlas().first()->setTargetRate(QStringLiteral("99"));
        config.signalSla()->setMinPhyRate(QStringLiteral("12"));
        config.networks().first()->setSsid(QStringLiteral("STAFF"));
        config.ecosystemDetails(QStringLiteral("Generic")).first()->setTargetClient(QStringLiteral("9"));
        QCOMPARE(changed.count(), 4);

        auto *adopted = new SignalSla;
        // Created without a parent; the configuration takes it over, which counts as one change.
        config.setSignalSla(adopted);
        QCOMPARE(changed.count(), 5);
        adopted->setMinPhyRate(QStringLiteral("1"));
        QCOMPARE(changed.count(), 6);

        QList<TrafficSla *> kept = config.trafficSlas().mid(0, 2);
        QPointer<TrafficSla> dropped = config.trafficSlas().at(2);
        config.setTrafficSlas(kept);
        // The same list again is no change, so the two calls give one signal.
        config.setTrafficSlas(kept);
        QCOMPARE(changed.count(), 7);
        // Already null without deleteDetached(): a traffic SLA left out of the list is deleted at
        // once.
        QVERIFY(!dropped);
        kept.first()->setEnabled(!kept.first()->enabled());
        // A single signal shows that a kept SLA was not connected a second time by the two calls
        // above.
        QCOMPARE(changed.count(), 8);

        Network *network = config.createNetwork();
        QCOMPARE(changed.count(), 9);
        QVERIFY(config.removeNetwork(network));
        QCOMPARE(changed.count(), 10);
    }

    // The slots pass the name on in a signal and leave hostTypes() as it was, even for a built-in
    // type that is "removed".
    void hostTypeSlotsOnlyAnnounce()
    {
        Config config;
        QSignalSpy added(&config, &Config::hostTypeAdded);
        QSignalSpy removed(&config, &Config::hostTypeRemoved);
        config.addHostType(QStringLiteral("Tablet"));
        config.removeHostType(QStringLiteral("Laptop"));
        QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("Tablet"));
        QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("Laptop"));
        QCOMPARE(config.hostTypes(), builtInHostTypes());
    }

    // Lookups tell upper from lower case, and the first match in list order wins. Here a and d
    // have the same four keys, so the single lookup gives a, while the lookup by host type gives
    // a, c and d.
    void trafficSlaLookups()
    {
        Config config;
        const auto add = [&](const char *host, const char *protocol, const char *direction) {
            TrafficSla *sla = config.createTrafficSla();
            sla->setHostType(QLatin1String(host));
            sla->setProtocol(QLatin1String(protocol));
            sla->setDirection(QLatin1String(direction));
            sla->setApplication(QStringLiteral("Data"));
            return sla;
        };
        TrafficSla *a = add("Laptop", "TCP", "Upstream");
        TrafficSla *b = add("laptop", "TCP", "Upstream");
        TrafficSla *c = add("Laptop", "UDP", "Upstream");
        TrafficSla *d = add("Laptop", "TCP", "Upstream");
        add("Tablet", "TCP", "Upstream");
        add("Tablet", "UDP", "Upstream");
        QCOMPARE(config.trafficSlasForHostType(QStringLiteral("Laptop")),
                 (QList<TrafficSla *>{a, c, d}));
        QCOMPARE(config.trafficSla("Laptop", "TCP", "Upstream", "Data"), a);
        QCOMPARE(config.trafficSla("laptop", "TCP", "Upstream", "Data"), b);
        QCOMPARE(config.trafficSla("Laptop", "TCP", "Upstream", "Voice"), nullptr);
        // Host types used by SLAs follow the built-in ones, each once and in order of first use:
        // "Tablet" has two SLAs but one entry.
        QStringList expected = builtInHostTypes();
        expected << "laptop" << "Tablet";
        QCOMPARE(config.hostTypes(), expected);
    }

    // A new SLA is not marked as default, and any edit clears the mark. One unmarked SLA is enough
    // to make the answer for the whole list false.
    void trafficSlasAreDefaultUntilOneChanges()
    {
        Config config;
        TrafficSla *first = config.createTrafficSla();
        TrafficSla *second = config.createTrafficSla();
        QVERIFY(!config.trafficSlasAreDefault());
        first->setDefault(true);
        second->setDefault(true);
        QVERIFY(config.trafficSlasAreDefault());
        second->setCodec(QStringLiteral("G729"));
        QVERIFY(!config.trafficSlasAreDefault());
    }

    void createAndRemoveTrafficSlas()
    {
        Config config;
        // Lives on the stack and stays the caller's, since createTrafficSla() takes its values and
        // not the object.
        TrafficSla source;
        source.setHostType(QStringLiteral("VoFi"));
        source.setDefault(true);
        TrafficSla *copy = config.createTrafficSla(&source);
        QVERIFY(copy != &source);
        QCOMPARE(copy->parent(), &config);
        QCOMPARE(copy->hostType(), QStringLiteral("VoFi"));
        // The default mark is copied along with the values.
        QVERIFY(copy->isDefault());

        TrafficSla stranger;
        // An SLA the configuration does not hold, or a null pointer, is ignored.
        config.removeTrafficSla(&stranger);
        config.removeTrafficSla(nullptr);
        QCOMPARE(config.trafficSlas().size(), 1);
        QPointer<TrafficSla> gone = copy;
        config.removeTrafficSla(copy);
        QVERIFY(!gone);
        QVERIFY(config.trafficSlas().isEmpty());
    }

    // The list order differs from the order in which the children were added: kept was there
    // before fresh, yet comes second. So the order cannot be taken from the child list alone.
    void setTrafficSlasReplacesAndKeepsListOrder()
    {
        Config config;
        QPointer<TrafficSla> dropped = config.createTrafficSla();
        TrafficSla *kept = config.createTrafficSla();
        auto *fresh = new TrafficSla;
        config.setTrafficSlas({fresh, kept});
        QVERIFY(!dropped);
        QCOMPARE(config.trafficSlas(), (QList<TrafficSla *>{fresh, kept}));
    }

    void signalSlaIsReplacedAsAWhole()
    {
        Config config;
        SignalSla *first = config.createSignalSla();
        // Setting the SLA that is already held must not delete it as the replaced one.
        config.setSignalSla(first);
        QCOMPARE(config.signalSla(), first);
        SignalSla source;
        source.setMinRfSignal(QStringLiteral("-70"));
        QPointer<SignalSla> old = first;
        auto *second = new SignalSla(source);
        config.setSignalSla(second);
        // The replaced signal SLA is deleted during the call, so a pointer to it must not be used
        // afterwards.
        QVERIFY(!old);
        QCOMPARE(config.signalSla(), second);
        QCOMPARE(config.signalSla()->minRfSignal(), QStringLiteral("-70"));
    }

    // A network counts as used when an ecosystem row names it. The link is the name text, not a
    // pointer, and looking a network up by name minds upper and lower case.
    void networksInUseCannotBeRemoved()
    {
        Config config;
        Network *open = config.createNetwork();
        open->setName(QStringLiteral("Open"));
        Network *spare = config.createNetwork();
        spare->setName(QStringLiteral("Spare"));
        // The row is attached by its parent alone, with no separate call to add it.
        auto *row = new EcosystemDetail(config.createEcosystemType(QStringLiteral("T")));
        row->setNetwork(QStringLiteral("Open"));

        QCOMPARE(config.networkNames(), (QStringList{"Open", "Spare"}));
        QCOMPARE(config.network(QStringLiteral("Spare")), spare);
        QCOMPARE(config.network(QStringLiteral("spare")), nullptr);
        QVERIFY(config.networkInUse(open));
        // A refusal returns false and leaves the list as it was.
        QVERIFY(!config.removeNetwork(open));
        QCOMPARE(config.networks().size(), 2);

        Network stranger;
        // The result says whether something stood in the way, so a network that was never held
        // also gives true.
        QVERIFY(config.removeNetwork(&stranger));
        QPointer<Network> gone = spare;
        QVERIFY(config.removeNetwork(spare));
        QVERIFY(!gone);
        QCOMPARE(config.networkNames(), QStringList{"Open"});
    }

    void createNetworkCopiesEveryField()
    {
        Config config;
        Network source;
        source.setName(QStringLiteral("Ward"));
        source.setSsid(QStringLiteral("WARD"));
        source.setWebAuthName(QStringLiteral("user"));
        source.setWebAuthPassword(QStringLiteral("pw"));
        // Addressing and security are values grouped in structs, so one field of each is checked
        // to see that the whole group was copied.
        source.setAddressing({true, "1.2.3.4", "255.0.0.0", "1.0.0.1"});
        SecurityData security;
        security.pskKey = QStringLiteral("psk");
        source.setSecurity(security);
        Network *copy = config.createNetwork(&source);
        QCOMPARE(copy->parent(), &config);
        QCOMPARE(copy->ssid(), QStringLiteral("WARD"));
        QCOMPARE(copy->webAuthPassword(), QStringLiteral("pw"));
        QCOMPARE(copy->addressing().ipv4Address, QStringLiteral("1.2.3.4"));
        QCOMPARE(copy->security().pskKey, QStringLiteral("psk"));
    }

    // Type names need not be unique. With two types called "Busy" the rows of the first are
    // returned and not merged with those of the second; an unknown name gives an empty list.
    void ecosystemDetailsOfTheFirstTypeByName()
    {
        Config config;
        EcosystemType *first = config.createEcosystemType(QStringLiteral("Busy"));
        auto *row = new EcosystemDetail(first);
        new EcosystemDetail(config.createEcosystemType(QStringLiteral("Busy")));
        QCOMPARE(config.ecosystemDetails(QStringLiteral("Busy")), QList<EcosystemDetail *>{row});
        QVERIFY(config.ecosystemDetails(QStringLiteral("Quiet")).isEmpty());
    }

    void copyTakesEverythingButTheNetworks()
    {
        Config source;
        source.setAlias(QStringLiteral("source"));
        source.setSiteLocation(QStringLiteral("Ward 4"));
        source.setTestedBy(QStringLiteral("me"));
        source.setTestDescription(QStringLiteral("walk"));
        source.setRepositoryServerAddrPort(QStringLiteral("10.0.0.1"));
        source.createDefaultSlas();
        // Departs from the defaults, so that a copy which merely created default rows would be
        // found out.
        source.ecosystemDetails(QStringLiteral("Generic")).at(2)->setEnabled(false);

        Config copy;
        // Must still be there after the copy, since networks are left alone.
        Network *own = copy.createNetwork();
        QPointer<TrafficSla> oldSla = copy.createTrafficSla();
        QPointer<SignalSla> oldSignal = copy.createSignalSla();
        QSignalSpy changed(&copy, &Config::changed);
        QCOMPARE(copy.copy(&source), &copy);
        // The many values and children copied are announced as one change.
        QCOMPARE(changed.count(), 1);

        QCOMPARE(copy.alias(), QStringLiteral("source"));
        QCOMPARE(copy.siteLocation(), QStringLiteral("Ward 4"));
        QCOMPARE(copy.testedBy(), QStringLiteral("me"));
        QCOMPARE(copy.testDescription(), QStringLiteral("walk"));
        QCOMPARE(copy.repositoryServerAddrPort(), QStringLiteral("10.0.0.1"));
        QCOMPARE(copy.networks(), QList<Network *>{own});
        QVERIFY(!copy.trafficSlas().contains(oldSla.data()));

        const QList<TrafficSla *> mine = copy.trafficSlas();
        const QList<TrafficSla *> theirs = source.trafficSlas();
        QCOMPARE(mine.size(), theirs.size());
        for (int i = 0; i < mine.size(); ++i) {
            // Different objects with equal values: the copy has to own its SLAs, because the
            // source deletes its own.
            QVERIFY(mine[i] != theirs[i]);
            QCOMPARE(mine[i]->hostType(), theirs[i]->hostType());
            QCOMPARE(mine[i]->targetRate(), theirs[i]->targetRate());
            QCOMPARE(mine[i]->enabled(), theirs[i]->enabled());
        }
        QVERIFY(copy.trafficSlasAreDefault());
        QVERIFY(copy.signalSla() != oldSignal.data());
        // The old signal SLA must no longer be a child straight after the copy, or a search by
        // type would find two.
        QCOMPARE(copy.findChildren<SignalSla *>().size(), 1);
        QCOMPARE(copy.signalSla()->targetPhyRate(), QStringLiteral("78"));

        QCOMPARE(copy.ecosystemTypes().size(), 1);
        const QList<EcosystemDetail *> rows = copy.ecosystemDetails(QStringLiteral("Generic"));
        const QList<EcosystemDetail *> sourceRows = source.ecosystemDetails(QStringLiteral("Generic"));
        QCOMPARE(rows.size(), 5);
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY(rows[i] != sourceRows[i]);
            QCOMPARE(rows[i]->hostType(), sourceRows[i]->hostType());
            QCOMPARE(rows[i]->targetClient(), sourceRows[i]->targetClient());
            QCOMPARE(rows[i]->enabled(), sourceRows[i]->enabled());
        }
        // The row switched off in the source, which shows that its state was copied and not just
        // its default.
        QVERIFY(!rows[2]->enabled());
    }

    // A source may have no signal SLA at all, but the copy gets one with empty texts, so
    // signalSla() is not null afterwards.
    void copyWithoutSignalSlaGivesAnEmptyOne()
    {
        Config source;
        Config copy;
        copy.copy(&source);
        QVERIFY(copy.signalSla());
        QVERIFY(copy.signalSla()->targetPhyRate().isEmpty());
    }

    // Copying would otherwise delete the very children it is about to read. The SLA pointers and
    // the five rows stay the same, and the two calls together give one signal.
    void copyOfItselfOnlyAnnounces()
    {
        Config config;
        config.createDefaultSlas();
        const QList<TrafficSla *> slas = config.trafficSlas();
        QSignalSpy changed(&config, &Config::changed);
        config.copy(&config);
        config.copyEcosystems(&config);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(config.trafficSlas(), slas);
        QCOMPARE(config.ecosystemTypes().size(), 1);
        QCOMPARE(config.ecosystemTypes().at(0)->details().size(), 5);
    }

    void saveWritesFiveChildrenInOrder()
    {
        Config config;
        config.setObjectName(QStringLiteral("config1"));
        config.setAlias(QStringLiteral("Main"));
        QDomDocument doc;
        const QDomElement e = savedAndReparsed(config, doc);
        QCOMPARE(e.attribute("id"), QStringLiteral("config1"));
        QCOMPARE(e.attribute("name"), QStringLiteral("Main"));
        QVERIFY(e.hasAttribute("siteLocation"));
        QStringList children;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            children << c.tagName();
        // The order is part of the check; canonicalXml() compares child elements in order too.
        QCOMPARE(children, (QStringList{"trafficSlas", "signalSla", "networks", "ecosystems", "hotspot"}));
        // Without a signal SLA its six texts are written empty.
        const QDomElement signal = e.firstChildElement("signalSla");
        QCOMPARE(signal.attributes().count(), 6);
        // The fallback "missing" tells an absent attribute from one written empty.
        QCOMPARE(signal.attribute("targetPhyRate", "missing"), QString());
        QCOMPARE(e.firstChildElement("hotspot").attribute("repositoryServerAddrPort", "missing"),
                 QString());
    }

    // A null signal SLA is saved as empty texts and read as an object holding them. Saving that
    // object gives the same XML again, so a file does not change by being opened and stored.
    void saveWithoutSignalSlaReadsBackEmpty()
    {
        Config config;
        QDomDocument doc;
        QDomElement e = savedAndReparsed(config, doc);
        Config read;
        read.parse(e, QStringLiteral("1.2"));
        QVERIFY(read.signalSla());
        QVERIFY(read.signalSla()->targetPhyRate().isEmpty());
        QVERIFY(read.signalSla()->minPhyRate().isEmpty());
        QDomDocument again;
        QCOMPARE(canonicalXml(savedAndReparsed(read, again)), canonicalXml(e));
    }

    void saveParseSaveRoundTrips()
    {
        Config config;
        config.setObjectName(QStringLiteral("config1"));
        // Quotes, the ampersand and angle brackets have to be escaped in an attribute, or the text
        // would not parse again.
        config.setAlias(QStringLiteral("Ward \"4\" & <5>"));
        // An XML parser turns a raw line break in an attribute into a space, so this one survives
        // only if written as a character reference.
        config.setSiteLocation(QStringLiteral("Floor 2\nEast"));
        config.setRepositoryServerAddrPort(QStringLiteral("relay.example:18100"));
        config.createDefaultSlas();
        TrafficSla *custom = config.createTrafficSla();
        custom->setHostType(QStringLiteral("Tablet"));
        custom->setTargetMos(QStringLiteral("3.9"));
        custom->setDscp(QStringLiteral("46"));  // an empty one would read back as "0"
        Network *secure = config.createNetwork();
        secure->setName(QStringLiteral("Secure"));
        SecurityData security;
        security.authenticationMethod = QStringLiteral("WPA2");
        security.pskKey = QStringLiteral("the psk");
        security.leapPassword = QStringLiteral("the leap");
        secure->setSecurity(security);
        secure->setWebAuthPassword(QStringLiteral("the portal"));
        config.ecosystemTypes().at(0)->details().at(4)->setEnabled(false);

        QDomDocument firstDoc;
        const QDomElement first = savedAndReparsed(config, firstDoc);
        // The key must not appear readable in the saved text.
        QVERIFY(!firstDoc.toString().contains(QStringLiteral("the psk")));
        Config read;
        // A second handle to the same node, since copies of a QDomElement share their data.
        QDomElement toRead = first;
        read.parse(toRead, QStringLiteral("1.2"));
        QDomDocument secondDoc;
        const QDomElement second = savedAndReparsed(read, secondDoc);
        // The sealed texts differ from save to save, so both sides are unsealed before they are
        // compared.
        QCOMPARE(canonicalXml(second, readableSecret), canonicalXml(first, readableSecret));
        // Guards the comparison above, which would also hold if unsealing failed alike on both
        // sides.
        QVERIFY(canonicalXml(first, readableSecret).contains(QStringLiteral("pskKey=\"the psk\"")));

        QCOMPARE(read.objectName(), QStringLiteral("config1"));
        QCOMPARE(read.alias(), config.alias());
        QCOMPARE(read.siteLocation(), config.siteLocation());
        QCOMPARE(read.repositoryServerAddrPort(), config.repositoryServerAddrPort());
        // The 27 default SLAs and the custom one.
        QCOMPARE(read.trafficSlas().size(), 28);
        // The custom SLA makes the whole list count as changed, while the default ones keep their
        // own mark.
        QVERIFY(!read.trafficSlasAreDefault());
        QVERIFY(read.trafficSlas().at(0)->isDefault());
        QCOMPARE(read.networkNames(), (QStringList{"Open", "Secure"}));
        QCOMPARE(read.network(QStringLiteral("Secure"))->security().pskKey, QStringLiteral("the psk"));
        QVERIFY(!read.ecosystemDetails(QStringLiteral("Generic")).at(4)->enabled());
    }

    void parseReadsMissingPartsAsTheirDefaults()
    {
        QDomDocument doc;
        // Children of trafficSlas are read whatever their tag, so "anything" becomes an SLA too,
        // while the comment between them is skipped. That gives two.
        QDomElement e = parsed(QStringLiteral(
            "<config id=\"c7\">"
            "<trafficSlas><trafficSla hostType=\"PDA\" protocol=\"UDP\"/><!-- c -->"
            "<anything hostType=\"VoFi\"/></trafficSlas>"
            "<signalSla targetRfSignal=\"-50\"/>"
            "<networks><network name=\"Lab\"/></networks>"
            "<ecosystems><ecosystem name=\"Busy\"><detail hosttype=\"PDA\" targetClient=\"3\"/>"
            "</ecosystem></ecosystems>"
            "</config>"), doc);
        Config config;
        // Set beforehand to show that an attribute absent from the file leaves the current value
        // alone.
        config.setRepositoryServerAddrPort(QStringLiteral("kept"));
        config.setAlias(QStringLiteral("kept alias"));
        config.parse(e, QStringLiteral("0.9"));
        QCOMPARE(config.objectName(), QStringLiteral("c7"));
        QCOMPARE(config.alias(), QStringLiteral("kept alias"));
        QCOMPARE(config.repositoryServerAddrPort(), QStringLiteral("kept"));

        const QList<TrafficSla *> slas = config.trafficSlas();
        QCOMPARE(slas.size(), 2);
        // The host type "PDA" is read under its current name, "Smartphone", here and in the
        // ecosystem rows.
        QCOMPARE(slas[0]->hostType(), QStringLiteral("Smartphone"));
        QCOMPARE(slas[0]->dscp(), QStringLiteral("0"));
        QCOMPARE(slas[1]->hostType(), QStringLiteral("VoFi"));

        QCOMPARE(config.signalSla()->targetRfSignal(), QStringLiteral("-50"));
        // Within a signalSla element the absent signal texts read as empty, whereas the absent
        // rates read as 54 and 11.
        QCOMPARE(config.signalSla()->minRfSignal(), QString());
        QCOMPARE(config.signalSla()->targetPhyRate(), QStringLiteral("54"));
        QCOMPARE(config.signalSla()->minPhyRate(), QStringLiteral("11"));

        QCOMPARE(config.networkNames(), QStringList{"Lab"});
        const QList<EcosystemDetail *> rows = config.ecosystemDetails(QStringLiteral("Busy"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]->hostType(), QStringLiteral("Smartphone"));
        QCOMPARE(rows[0]->power(), QStringLiteral("14"));
        QCOMPARE(rows[0]->targetClient(), QStringLiteral("3"));
    }

    // With no signalSla element all six texts are empty, unlike an element that merely lacks its
    // rates. With no ecosystems element the default "Generic" type is created, and with it the
    // network "Open".
    void parseOfABareElement()
    {
        QDomDocument doc;
        QDomElement e = parsed(QStringLiteral("<config/>"), doc);
        Config config;
        config.setObjectName(QStringLiteral("config1"));
        QSignalSpy changed(&config, &Config::changed);
        config.parse(e, QString());
        QCOMPARE(changed.count(), 1);
        // An absent id keeps the object name.
        QCOMPARE(config.objectName(), QStringLiteral("config1"));
        QVERIFY(config.trafficSlas().isEmpty());
        const SignalSla *signal = config.signalSla();
        QVERIFY(signal);
        for (const QString &text : {signal->targetRfSignal(), signal->minRfSignal(),
                                    signal->targetCoChannelSignal(), signal->minCoChannelSignal(),
                                    signal->targetPhyRate(), signal->minPhyRate()})
            QVERIFY(text.isEmpty());
        QCOMPARE(config.ecosystemTypes().size(), 1);
        QCOMPARE(config.ecosystemTypes().at(0)->name(), QStringLiteral("Generic"));
        QCOMPARE(config.networkNames(), QStringList{"Open"});
    }

    // A missing trafficSlas element keeps the present SLAs, down to the same objects. Signal SLA,
    // networks and ecosystems are replaced in any case, by what was read or by defaults.
    void parseReplacesChildrenButKeepsTrafficSlasWithoutTheirElement()
    {
        Config config;
        config.createDefaultSlas();
        const QList<TrafficSla *> slas = config.trafficSlas();
        QPointer<SignalSla> oldSignal = config.signalSla();
        QPointer<Network> oldNetwork = config.networks().at(0);
        QDomDocument doc;
        QDomElement e = parsed(QStringLiteral(
            "<config><networks><network name=\"Open\"/></networks></config>"), doc);
        config.parse(e, QString());
        QCOMPARE(config.trafficSlas(), slas);
        // The old signal SLA is no longer a child here, though it may not be deleted yet.
        QCOMPARE(config.findChildren<SignalSla *>().size(), 1);
        QVERIFY(config.signalSla() != oldSignal.data());
        QVERIFY(!config.networks().contains(oldNetwork.data()));
        // The read network and the default ecosystems' own network.
        QCOMPARE(config.networkNames(), (QStringList{"Open", "Open"}));
        QCOMPARE(config.ecosystemTypes().size(), 1);
        // Delivers the pending deletions, so that the checks below show the detached children are
        // really freed and not just dropped.
        deleteDetached();
        QVERIFY(!oldSignal);
        QVERIFY(!oldNetwork);
    }
};

// Runs with a QCoreApplication, as nothing here draws, so no display is needed.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
