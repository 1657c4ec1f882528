/*
 * Checks the generator against reference outputs and tests its ranges and its seeding.
 */
#include "mt19937.h"

#include <QtTest>

class TestMt19937 : public QObject
{
    Q_OBJECT
private slots:
    void referenceWordSeed()
    {
        Mt19937 mt;
        mt.seedWord(5489);
        QCOMPARE(mt.next(), 3499211612U);
        quint32 value = 0;
        // The first word is already drawn, so the loop ends on the 10000th, the value the C++
        // standard gives for std::mt19937 with its default seed.
        for (int i = 2; i <= 10000; ++i)
            value = mt.next();
        QCOMPARE(value, 4123659995U);
    }

    void referenceArraySeed()
    {
        const quint32 init[] = {0x123, 0x234, 0x345, 0x456};
        Mt19937 mt;
        mt.seedArray(init, 4);
        const quint32 expected[] = {1067595299U, 955945823U, 477289528U, 4107218783U, 4228976476U};
        for (quint32 e : expected)
            QCOMPARE(mt.next(), e);
    }

    void drawUpToStaysInRange_data()
    {
        QTest::addColumn<quint32>("n");
        QTest::newRow("zero") << 0U;
        QTest::newRow("one") << 1U;
        QTest::newRow("power of two") << 1024U;
        // The mask becomes 2047, so nearly half of the draws are rejected and the redraw loop is
        // put to work.
        QTest::newRow("just above a power of two") << 1025U;
        QTest::newRow("flow ports") << 32000U;
        // The mask keeps all 32 bits and the first draw is accepted.
        QTest::newRow("full range") << 0xffffffffU;
    }
    void drawUpToStaysInRange()
    {
        QFETCH(quint32, n);
        Mt19937 mt;
        mt.seedWord(42);
        for (int i = 0; i < 20000; ++i)
            QVERIFY(mt.drawUpTo(n) <= n);
    }

    void flowPortsCoverTheirRange()
    {
        bool low = false, high = false;
        // Each end comes up once in 32001 draws on average, about 62 times in two million, so a
        // miss is practically impossible.
        for (int i = 0; i < 2000000 && !(low && high); ++i) {
            const int port = randomFlowPort();
            QVERIFY(port >= 32000 && port <= 64000);
            low |= port == 32000;
            high |= port == 64000;
        }
        QVERIFY(low);
        QVERIFY(high);
    }

    void timeHashDiffersWithinOneSecond()
    {
        const quint64 now = 1700000000;
        const quint32 a = Mt19937::timeHash(now, 1234);
        // The inputs are the same, so only the call counter can make the results differ.
        const quint32 b = Mt19937::timeHash(now, 1234);
        QVERIFY(a != b);
        Mt19937 first, second;
        first.seedWord(a);
        second.seedWord(b);
        QVERIFY(first.next() != second.next());
    }

    void systemSeedsDiffer()
    {
        Mt19937 a, b;
        a.seed();
        b.seed();
        // The second pair is drawn only when the first words agree, so a single chance match does
        // not fail the test.
        QVERIFY(a.next() != b.next() || a.next() != b.next());
    }
};

QTEST_APPLESS_MAIN(TestMt19937)
#include "tst_mt19937.moc"
