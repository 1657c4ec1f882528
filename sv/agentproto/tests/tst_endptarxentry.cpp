/*
 * Checks EndptArxEntry, a value holding a binding tag, an id, a type, a list of private
 * address/port pairs and one public pair, together with the hash that maps public pairs to
 * entries. Most cases start from makeEntry(), change or copy the result and compare fields, since
 * operator== leaves out the private pairs and cannot vouch for them. The last case sends a hash
 * from HashSender in a second thread to HashReceiver in the test thread, which works through the
 * registered meta types.
 */
#include "endptarxentry.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

static const QHostAddress a10005("10.0.0.5");
static const QHostAddress a192("192.168.1.7");

// Carries a hash through a queued connection from another thread.
class HashSender : public QObject
{
    Q_OBJECT
signals:
    // The parameter type has to be known to the meta-object system, because a queued delivery
    // stores a copy of the argument until the receiver's event loop runs.
    void send(const EndptArxEntryHash &hash);
};

// Lives in the test thread, so a queued receive() writes got there and the test can read it
// without a lock.
class HashReceiver : public QObject
{
    Q_OBJECT
public:
    EndptArxEntryHash got;
public slots:
    void receive(const EndptArxEntryHash &hash) { got = hash; }
};

static EndptArxEntry makeEntry()
{
    EndptArxEntry entry;
    entry.setBindingTag(QStringLiteral("labpc"));
    entry.setEndptId(4);
    entry.setEndptType(1);
    entry.appendPrivateAddrPort(EndptAddrPort(a10005, 18100));
    entry.appendPrivateAddrPort(EndptAddrPort(a192, 18100));
    entry.setPublicAddrPort(EndptAddrPort(QHostAddress("203.0.113.9"), 40001));
    return entry;
}

class TestEndptArxEntry : public QObject
{
    Q_OBJECT

private slots:
    void freshEntry()
    {
        const EndptArxEntry entry;
        QCOMPARE(entry.bindingTag(), QString());
        QCOMPARE(entry.endptId(), 0u);
        QCOMPARE(entry.endptType(), 0u);
        QVERIFY(entry.privateAddrPorts().isEmpty());
        QVERIFY(entry.publicAddrPort().address().isNull());
        QCOMPARE(entry.publicAddrPort().port(), 0u);
        QVERIFY(entry.privateAddrPort().address().isNull());
        QCOMPARE(entry.privateAddrPort().port(), 0u);
        QCOMPARE(entry.privatePort(), 0u);
    }

    void firstPrivatePairIsTheOneShown()
    {
        const EndptArxEntry entry = makeEntry();
        QCOMPARE(entry.privateAddress(), a10005);
        QCOMPARE(entry.privatePort(), 18100u);
        QCOMPARE(entry.property("privateAddrPort").value<EndptAddrPort>(), EndptAddrPort(a10005, 18100));
        QCOMPARE(entry.privateAddrPorts().size(), 2);
    }

    void portThenAddressFillOnePair()
    {
        EndptArxEntry entry;
        // Writing a port into an empty list creates a pair with a null address; the address
        // written next goes into that same pair, so the size stays 1.
        entry.setPrivatePort(18100);
        QCOMPARE(entry.privateAddrPorts().size(), 1);
        QVERIFY(entry.privateAddress().isNull());
        entry.setPrivateAddress(a10005);
        QCOMPARE(entry.privateAddrPorts(), QList<EndptAddrPort>{EndptAddrPort(a10005, 18100)});
        entry.setProperty("privateAddrPort", QVariant::fromValue(EndptAddrPort(a192, 1)));
        QCOMPARE(entry.privateAddrPorts(), QList<EndptAddrPort>{EndptAddrPort(a192, 1)});
    }

    void equalityIgnoresPrivatePairs_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("equal");
        QTest::newRow("private pairs") << "private" << true;
        QTest::newRow("tag") << "tag" << false;
        QTest::newRow("id") << "id" << false;
        QTest::newRow("type") << "type" << false;
        QTest::newRow("public address") << "address" << false;
        QTest::newRow("public port") << "port" << false;
    }

    void equalityIgnoresPrivatePairs()
    {
        QFETCH(QString, field);
        QFETCH(bool, equal);
        const EndptArxEntry a = makeEntry();
        EndptArxEntry b = makeEntry();
        const EndptAddrPort pub = b.publicAddrPort();
        if (field == "private")
            b.setPrivateAddrPort(EndptAddrPort(QHostAddress("10.9.9.9"), 1));
        else if (field == "tag")
            b.setBindingTag("other");
        else if (field == "id")
            b.setEndptId(5);
        else if (field == "type")
            b.setEndptType(0);
        else if (field == "address")
            b.setPublicAddrPort(EndptAddrPort(QHostAddress("203.0.113.10"), pub.port()));
        else
            b.setPublicAddrPort(EndptAddrPort(pub.address(), pub.port() + 1));
        QCOMPARE(a == b, equal);
        QCOMPARE(a != b, !equal);
    }

    void clearKeepsTheTag()
    {
        EndptArxEntry entry = makeEntry();
        entry.clear();
        EndptArxEntry fresh;
        fresh.setBindingTag(QStringLiteral("labpc"));
        // Equality says nothing about the private pairs, so their removal is checked separately
        // below.
        QVERIFY(entry == fresh);
        QVERIFY(entry.privateAddrPorts().isEmpty());
        QVERIFY(entry.publicAddrPort().address().isNull());
    }

    void copiesAreIndependent()
    {
        // Declared before source, so it is destroyed after it; source then detaches itself and the
        // parent never deletes a stack object.
        QObject parent;
        EndptArxEntry source(&parent);
        source = makeEntry();
        QCOMPARE(source.parent(), &parent); // assignment leaves the QObject alone
        EndptArxEntry copy(source);
        // The copy constructor takes over the values but not the parent.
        QCOMPARE(copy.parent(), nullptr);
        QCOMPARE(copy.privateAddrPorts(), source.privateAddrPorts());
        copy.setPrivateAddrPort(EndptAddrPort(QHostAddress("10.1.1.1"), 7));
        QCOMPARE(source.privateAddrPort(), EndptAddrPort(a10005, 18100));
        const EndptArxEntry &itself = copy;
        copy = itself; // self-assignment changes nothing
        QCOMPARE(copy.privateAddrPort(), EndptAddrPort(QHostAddress("10.1.1.1"), 7));
    }

    void hashIsKeyedByThePublicPair()
    {
        EndptArxEntryHash hash;
        const EndptArxEntry entry = makeEntry();
        hash.insert(entry.publicAddrPort(), entry);
        QVERIFY(hash.contains(EndptAddrPort(QHostAddress("203.0.113.9"), 40001)));
        // Near misses of the key: one differs in the port alone, the next in the address alone, so
        // both halves must take part in the lookup.
        QVERIFY(!hash.contains(EndptAddrPort(QHostAddress("203.0.113.9"), 40002)));
        QVERIFY(!hash.contains(EndptAddrPort(QHostAddress("203.0.113.8"), 40001)));
        QCOMPARE(hash.value(entry.publicAddrPort()).privateAddrPorts().size(), 2);
    }

    void hashCrossesThreadsByValue()
    {
        // Comes before the queued emission, which can copy the hash to the other thread once its
        // type is registered.
        EndptArxEntry::registerMetaTypes();
        QVERIFY(QMetaType::type("EndptArxEntryHash") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("EndptArxEntry") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("EndptArxEntryValues") != QMetaType::UnknownType);

        QThread thread;
        HashSender sender;
        sender.moveToThread(&thread);
        HashReceiver receiver;
        QVERIFY(connect(&sender, &HashSender::send, &receiver, &HashReceiver::receive, Qt::QueuedConnection));
        thread.start();
        const EndptArxEntry entry = makeEntry();
        // The sender lives in the other thread, so this functor is queued and runs there. It
        // captures entry by reference, so entry must stay alive and unchanged until the hash has
        // been sent.
        QMetaObject::invokeMethod(&sender, [&] {
            EndptArxEntryHash hash;
            hash.insert(entry.publicAddrPort(), entry);
            emit sender.send(hash);
        });
        // Waiting this way runs the test thread's event loop, without which the queued receive()
        // would not be delivered.
        QVERIFY(QTest::qWaitFor([&] { return !receiver.got.isEmpty(); }, 3000));
        // The thread has to be finished before the QThread object goes out of scope, as destroying
        // a running QThread aborts the program.
        thread.quit();
        thread.wait();
        QCOMPARE(receiver.got.value(entry.publicAddrPort()).bindingTag(), QStringLiteral("labpc"));
        QCOMPARE(receiver.got.value(entry.publicAddrPort()).privateAddrPorts().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestEndptArxEntry)
#include "tst_endptarxentry.moc"
