/*
 * Turns a few facts about the computer into warning texts and shows each in a message box. The
 * facts go through two independent tests, and each one that fails adds a text, so an empty list
 * means the system qualifies. The facts supplied here are fixed values that pass both tests.
 */
#include "systemcheck.h"

#include "launcheridentity.h"

#include <QMessageBox>

namespace svagent {

static bool hasWindowsXpSp3(const SystemFacts &facts)
{
    if (facts.majorVersion != 5)
        return facts.majorVersion > 5;
    // Reached only for major version 5: 5.2 passes without a service pack, 5.1 needs service pack
    // 3, and 5.0 fails.
    return facts.minorVersion > 1 || (facts.minorVersion == 1 && facts.servicePackMajor >= 3);
}

static bool hasDotNet35(const SystemFacts &facts)
{
    if (!facts.frameworkFolderFound)
        return false;
    for (const QString &folder : facts.frameworkFolders) {
        const QStringList parts = folder.split(QLatin1Char('.'));
        if (parts.size() < 2)
            continue;
        bool isNumber = false;
        // The first character is dropped before the conversion: "v3.5" gives 3 and "5" and passes,
        // "v2.0.50727" gives 2 and fails, "v4.0.30319" passes on its major number alone.
        const int major = parts.at(0).mid(1).toInt(&isNumber);
        if (isNumber && (major > 3 || (major == 3 && parts.at(1) == QLatin1String("5"))))
            return true;
    }
    return false;
}

static QString failedCheck(const char *requirement)
{
    return QStringLiteral("This system does not meet the minimum configuration (%1) required for Sitrova to "
                          "run correctly. Please see https://www.norvane.com/sitrova for the system "
                          "requirements.")
        .arg(QLatin1String(requirement));
}

QStringList minimumSystemMessages(const SystemFacts &facts)
{
    QStringList messages;
    if (!hasWindowsXpSp3(facts))
        messages << failedCheck("Windows XP SP3");
    if (!hasDotNet35(facts))
        messages << failedCheck(".NET Framework 3.5");
    return messages;
}

SystemFacts platformSystemFacts()
{
    SystemFacts facts;
    facts.majorVersion = 6;
    facts.minorVersion = 1;
    facts.frameworkFolderFound = true;
    facts.frameworkFolders = QStringList{QStringLiteral("v3.5")};
    return facts;
}

void checkSystem()
{
    static const QStringList messages = minimumSystemMessages(platformSystemFacts());
    for (const QString &message : messages)
        QMessageBox::warning(nullptr, QLatin1String(applicationName), message);
}

} // namespace svagent
