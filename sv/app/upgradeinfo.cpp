/*
 * Turns the stored XML description and the installed version text into one comparison.
 * UpgradeInfo::read() fills both version records, and offersNewerVersion() compares their time
 * stamps alone, so release names play no part.
 */
#include "upgradeinfo.h"

#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <QStringList>

VersionRecord VersionRecord::fromText(const QString &text)
{
    VersionRecord record;
    const QStringList parts = text.split(QLatin1Char(','));
    // "1.2.0, 2010.12.16.05" gives the name 1.2.0 and 16 December 2010, 05:00; a second comma
    // makes three parts and so an empty record.
    if (parts.size() != 2)
        return record;
    const QDateTime stamp =
        QLocale::c().toDateTime(parts.at(1).trimmed(), QStringLiteral("yyyy.MM.dd.HH"));
    if (!stamp.isValid())
        return record;
    record.name = parts.at(0).trimmed();
    record.stamp = stamp;
    return record;
}

bool UpgradeDescription::parse(const QByteArray &document, UpgradeDescription *result)
{
    QDomDocument dom;
    if (!dom.setContent(document))
        return false;
    const QDomElement root = dom.documentElement();
    const QDomElement version = root.firstChildElement(QStringLiteral("version"));
    const QDomElement description = root.firstChildElement(QStringLiteral("description"));
    if (version.isNull() || description.isNull())
        return false;
    result->version = version.text();
    // text() drops the tags of nested elements, so rich text keeps its markup only when escaped or
    // in CDATA.
    result->description = description.text();
    return true;
}

UpgradeInfo UpgradeInfo::read(const QString &fileName, const QString &installedVersion)
{
    UpgradeInfo info;
    info.installed = VersionRecord::fromText(installedVersion);
    QFile file(fileName);
    UpgradeDescription description;
    if (!file.open(QIODevice::ReadOnly) || !UpgradeDescription::parse(file.readAll(), &description))
        return info;
    info.offered = VersionRecord::fromText(description.version);
    info.description = description.description;
    info.valid = true;
    return info;
}

bool UpgradeInfo::offersNewerVersion() const
{
    // The stamps are checked too, since a file can parse while its version text does not.
    return valid && installed.stamp.isValid() && offered.stamp.isValid()
           && installed.stamp < offered.stamp;
}
