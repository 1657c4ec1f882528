/*
 * Exercises the metric name list and the settings object that owns grading levels: its defaults,
 * how levels are numbered and removed, what a copy takes over, and what the property system
 * reports. Each slot builds its own objects on the stack, so no slot relies on another having run
 * first.
 */
#include "base/metricnames.h"
#include "config.h"
#include "metricconfig.h"

#include <QSignalSpy>
#include <QtTest>

class TestMetricConfig : public QObject
{
    Q_OBJECT

private slots:
    void metricNamesAreTheThirtyThreeInOrder()
    {
        const QStringList &names = metricNames();
        QCOMPARE(names.size(), 33);
        // A set drops duplicates, so a size of 33 here as well proves that no name occurs twice.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 33);
        QCOMPARE(names.at(0), QStringLiteral("Signal Strength"));
        QCOMPARE(names.at(5), QStringLiteral("PHY Rate"));
        QCOMPARE(names.at(12), QStringLiteral("Used Bssid"));
        QCOMPARE(names.at(17), QStringLiteral("Downstream UDP Speed Test Forwarding Rate"));
        QCOMPARE(names.at(29), QStringLiteral("Video Media Loss Rate"));
        QCOMPARE(names.at(32), QStringLiteral("Video Jitter"));
    }

    void newSettingsGradeFromZeroToHundred()
    {
        MetricConfig config;
        QCOMPARE(config.target(), 100.0);
        QCOMPARE(config.minimum(), 0.0);
        QCOMPARE(config.lowerIsBetter(), false);
        QVERIFY(config.levels().isEmpty());
        QCOMPARE(config.config(), nullptr);
    }

    void levelsAreNumberedFromOne()
    {
        MetricConfig config;
        // The spies must exist before the first level is created, since they record only signals
        // emitted after they connect.
        QSignalSpy added(&config, &MetricConfig::levelAdded);
        QSignalSpy changed(&config, &MetricConfig::levelsChanged);
        MetricLevel *first = config.createLevel();
        MetricLevel *second = config.createLevel();
        QCOMPARE(first->objectName(), QStringLiteral("level1"));
        QCOMPARE(second->objectName(), QStringLiteral("level2"));
        QCOMPARE(first->metricConfig(), &config);
        QCOMPARE(config.levels(), (MetricLevelList{first, second}));
        QCOMPARE(added.count(), 2);
        // Second emission, first argument: the signal carries the level just created.
        QCOMPARE(added.at(1).at(0).value<MetricLevel *>(), second);
        QCOMPARE(changed.count(), 2);

        config.removeLevel(first);
        QCOMPARE(config.levels(), MetricLevelList{second});
        // Two creations and one removal, each announced once, make three.
        QCOMPARE(changed.count(), 3);
        // The counter goes on; a removed number is not reused.
        QCOMPARE(config.createLevel()->objectName(), QStringLiteral("level3"));
    }

    void removingAnotherConfigsLevelChangesNothing()
    {
        MetricConfig mine;
        MetricConfig other;
        MetricLevel *foreign = other.createLevel();
        QSignalSpy changed(&mine, &MetricConfig::levelsChanged);
        mine.removeLevel(foreign);
        mine.removeLevel(nullptr);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(other.levels(), MetricLevelList{foreign});
    }

    void copyJoinsTheOriginalsParentWithoutItsLevels()
    {
        // Declared first so that it is destroyed last: the two children leave it as they go out of
        // scope. A parent destroyed earlier would delete these stack objects itself.
        Config owner;
        MetricConfig original(-45, -65, true, &owner);
        // Moves the original's counter to 1, which the last check needs: the copy has no levels,
        // yet its first is number 2.
        original.createLevel();
        MetricConfig copy(original);
        QCOMPARE(copy.parent(), &owner);
        QCOMPARE(copy.config(), &owner);
        QCOMPARE(copy.target(), -45.0);
        QCOMPARE(copy.minimum(), -65.0);
        QCOMPARE(copy.lowerIsBetter(), true);
        QVERIFY(copy.levels().isEmpty());
        // The level counter comes along.
        QCOMPARE(copy.createLevel()->objectName(), QStringLiteral("level2"));
    }

    void configPropertyIsOnlyAConfigParent()
    {
        // Must outlive its child on the stack, hence declared before it.
        QObject plain;
        MetricConfig config(&plain);
        QCOMPARE(config.property("config").value<Config *>(), nullptr);
        QCOMPARE(config.property("levels").value<MetricLevelList>().size(), 0);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMetricConfig)
#include "tst_metricconfig.moc"
