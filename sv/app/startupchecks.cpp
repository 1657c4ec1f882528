/*
 * Decides from a plain record of system facts whether the computer meets the minimum
 * configuration, and posts one warning for each requirement it misses. The tests read nothing but
 * the record passed in, so they can be run on invented facts; platformSystemFacts() supplies the
 * record for the running program.
 */
#include "startupchecks.h"

#include "base/buildversion.h"
#include "base/notice.h"


bool hasWindowsXpSp3(const SystemFacts &facts)
{
    if (!facts.versionKnown)
        return false;
    if (facts.majorVersion != 5)
        return facts.majorVersion > 5;
    if (facts.minorVersion != 1)
        return facts.minorVersion > 1;
    return facts.servicePackMajor >= 3;
}

QString systemRootFolder(const QStringList &environment)
{
    for (const QString &entry : environment) {
        if (!entry.startsWith(QLatin1String("SystemRoot"), Qt::CaseInsensitive))
            continue;
        const QStringList parts = entry.split(QLatin1Char('='));
        // An entry without "=" has no second part, so value(1) yields an empty text here and not
        // the default below.
        return parts.value(1).trimmed();
    }
    return QStringLiteral("C:/Windows");
}

bool hasDotNet35(const SystemFacts &facts)
{
    if (!facts.frameworkFolderFound)
        return false;
    for (const QString &folder : facts.frameworkFolders) {
        const QStringList parts = folder.split(QLatin1Char('.'));
        if (parts.size() < 2)
            continue;
        bool majorOk = false, minorOk = false;
        // mid(1) drops the leading letter: "v3.5" gives 3 and 5 and passes, "v2.0.50727" gives 2
        // and 0 and does not. Names that do not parse are passed over, so one odd folder cannot
        // fail the test.
        const int major = parts.at(0).mid(1).toInt(&majorOk);
        const int minor = parts.at(1).toInt(&minorOk);
        if (!majorOk || !minorOk)
            continue;
        if (major > 3 || (major == 3 && minor >= 5))
            return true;
    }
    return false;
}

SystemFacts platformSystemFacts()
{
    // This platform has no Windows version to query and no .NET Framework folder:
    // its facts are those of the smallest system that qualifies.
    SystemFacts facts;
    facts.versionKnown = true;
    facts.majorVersion = 5;
    facts.minorVersion = 1;
    facts.servicePackMajor = 3;
    facts.frameworkFolderFound = true;
    facts.frameworkFolders = QStringList{QStringLiteral("v3.5")};
    return facts;
}

static QString minimumConfigurationText(const QString &requirement)
{
    return QStringLiteral("This system does not meet the minimum configuration (%1) required "
                          "for Sitrova to run correctly. Please see %2 for more information.")
        .arg(requirement, productWebAddress());
}

static void postMinimumSystemWarnings(bool xpSp3, bool dotNet35)
{
    if (!xpSp3)
        StrongWarning(QStringLiteral("HasWinXpSp3")) << minimumConfigurationText("Windows XP SP3");
    if (!dotNet35)
        StrongWarning(QStringLiteral("HasDotNet")) << minimumConfigurationText(".NET Framework 3.5");
}

void checkMinimumSystem(const SystemFacts &facts)
{
    postMinimumSystemWarnings(hasWindowsXpSp3(facts), hasDotNet35(facts));
}

void checkMinimumSystem()
{
    // Function-local statics are set at the first call; later calls reuse the results but post the
    // warnings again.
    static const SystemFacts facts = platformSystemFacts();
    static const bool xpSp3 = hasWindowsXpSp3(facts);
    static const bool dotNet35 = hasDotNet35(facts);
    postMinimumSystemWarnings(xpSp3, dotNet35);
}
