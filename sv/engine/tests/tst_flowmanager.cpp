/*
 * Checks how FlowManager hands out, refuses and frees flow numbers, and how it counts port
 * offsets. Most cases start from a state that FlowManagerProbe writes straight into the manager,
 * which spares thousands of allocations to reach the wrap at 65535. allocate_data() supplies the
 * rows and QtTest runs allocate() once for each; the other tests build their own manager.
 */
#include "agentproto/flow.h"
#include "flowmanager.h"

#include <QtTest>

// Reaches the allocator's counter and number set to lay out a case.
class FlowManagerProbe
{
public:
    // Sets the counter but only adds to the numbers in use, so a second call on the same manager
    // keeps those already there.
    static void setUp(FlowManager &manager, int counter, const QList<quint32> &inUse)
    {
        manager.m_counter = counter;
        for (quint32 number : inUse)
            manager.m_inUse.insert(number);
    }
};

using Numbers = QList<quint32>;

class TestFlowManager : public QObject
{
    Q_OBJECT

private slots:
    void allocate_data()
    {
        // Names and types must match the QFETCH lines in allocate(). The search begins one past
        // "counter": with counter 3 and 4 and 5 in use, the result is 6.
        QTest::addColumn<int>("counter");
        QTest::addColumn<Numbers>("inUse");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first");
        QTest::addColumn<Numbers>("marked");
        QTest::addColumn<Numbers>("free");

        QTest::newRow("first number") << 0 << Numbers{} << 1 << 1 << Numbers{1} << Numbers{2};
        QTest::newRow("skips numbers in use") << 3 << Numbers{4, 5} << 1 << 6 << Numbers{6} << Numbers{7};
        QTest::newRow("65535 then 1") << 65534 << Numbers{} << 1 << 65535 << Numbers{65535} << Numbers{1};
        QTest::newRow("wraps past 65535 in use") << 65534 << Numbers{65535} << 1 << 1 << Numbers{1} << Numbers{};
        // From 65535 the search goes on at 1, not 0; 1 and 2 are taken, so 3 is handed out.
        QTest::newRow("wrap skips 1 in use") << 65535 << Numbers{1, 2} << 1 << 3 << Numbers{3} << Numbers{};
        // A run must be consecutive: 10 and 11 fit but 12 is taken, so the run of three starts
        // over at 13, and 10 and 11 stay free.
        QTest::newRow("run restarts after a gap") << 9 << Numbers{12} << 3 << 13 << Numbers{13, 14, 15}
                                                  << Numbers{10, 11, 16};
        QTest::newRow("run across the wrap") << 65534 << Numbers{} << 2 << 65535 << Numbers{65535, 1}
                                             << Numbers{2};
        // With nothing to mark, the next free number is still returned: 6 after counter 5, or 7 in
        // the next row, where 6 is taken.
        QTest::newRow("count 0 marks nothing") << 5 << Numbers{} << 0 << 6 << Numbers{} << Numbers{6};
        QTest::newRow("negative count marks nothing") << 5 << Numbers{6} << -2 << 7 << Numbers{}
                                                      << Numbers{7};
    }

    void allocate()
    {
        QFETCH(int, counter);
        QFETCH(Numbers, inUse);
        QFETCH(int, count);
        QFETCH(int, first);
        QFETCH(Numbers, marked);
        QFETCH(Numbers, free);

        FlowManager manager;
        FlowManagerProbe::setUp(manager, counter, inUse);
        QCOMPARE(manager.allocate(count), first);
        for (quint32 number : marked)
            QVERIFY2(manager.isInUse(number), qPrintable(QString::number(number)));
        for (quint32 number : free)
            QVERIFY2(!manager.isInUse(number), qPrintable(QString::number(number)));
        // The sum holds because no row lists a number both as in use and as marked.
        QCOMPARE(manager.inUseCount(), inUse.size() + marked.size());
        QVERIFY(!manager.isInUse(0));
    }

    void refusesWhenNumbersRunOut()
    {
        FlowManager manager;
        Numbers all;
        for (quint32 n = 1; n <= FlowManager::MaxFlowNumber; ++n) {
            // The two free numbers are not neighbours, so a run of two fails although two single
            // numbers can still be had.
            if (n != 100 && n != 300)
                all << n;
        }
        FlowManagerProbe::setUp(manager, 0, all);
        QCOMPARE(manager.allocate(2), FlowManager::NoNumber);
        // A refused run marks nothing, and the next search still finds 100 before 300.
        QCOMPARE(manager.inUseCount(), all.size());
        QCOMPARE(manager.allocate(1), 100);
        QCOMPARE(manager.allocate(1), 300);
        QCOMPARE(manager.allocate(1), FlowManager::NoNumber);
        Flow flow;
        QVERIFY(!manager.registerFlow(&flow));
        QCOMPARE(flow.flowNumber(), 0u);
    }

    void deallocateRuns()
    {
        FlowManager manager;
        FlowManagerProbe::setUp(manager, 0, {65535, 1, 2, 7, 8});
        // Each key is a first number and its value a run length. "65535" with 2 frees 65535 and 1
        // across the wrap, "7" takes its length from a string, "abc" is ignored, a length of 0
        // frees nothing, and 40 was not in use. That leaves 2 and 8.
        manager.deallocateEcosystemFlowNumbers(
            QVariantHash{{"65535", 2}, {"7", "1"}, {"abc", 3}, {"8", 0}, {"40", 2}});
        QVERIFY(!manager.isInUse(65535));
        QVERIFY(!manager.isInUse(1));
        QVERIFY(manager.isInUse(2));
        QVERIFY(!manager.isInUse(7));
        QVERIFY(manager.isInUse(8));
        QCOMPARE(manager.inUseCount(), 2);
    }

    void destroyedFlowGivesItsNumberBack()
    {
        FlowManager manager;
        auto *first = new Flow;
        Flow second;
        QVERIFY(manager.registerFlow(first));
        QVERIFY(manager.registerFlow(&second));
        QCOMPARE(first->flowNumber(), 1u);
        QCOMPARE(second.flowNumber(), 2u);
        delete first;
        QVERIFY(!manager.isInUse(1));
        // Puts the search back at 1. Number 2 still belongs to the second flow, so getting 1 shows
        // that the deleted flow's number can be used again.
        FlowManagerProbe::setUp(manager, 65535, {});
        QCOMPARE(manager.allocate(1), 1);
    }

    void portOffsets()
    {
        FlowManager manager;
        QCOMPARE(manager.nextUdpPortOffset(), quint16(0));
        QCOMPARE(manager.nextUdpPortOffset(), quint16(1));
        for (int expected : {0, 1, 2})
            QCOMPARE(manager.nextTcpPortOffset(), quint16(expected));
        // Three offsets have been taken, so this loop uses up 3 to 32767 and the next one is 0
        // again. The UDP offset then continues at 2, which shows that the two counters are
        // separate.
        for (int i = 3; i < 32768; ++i)
            manager.nextTcpPortOffset();
        QCOMPARE(manager.nextTcpPortOffset(), quint16(0));
        QCOMPARE(manager.nextUdpPortOffset(), quint16(2));
    }
};

QTEST_GUILESS_MAIN(TestFlowManager)
#include "tst_flowmanager.moc"
