#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A release as "<name>, <time stamp yyyy.MM.dd.HH>". A text of another form gives an
// empty name and an invalid time stamp.
struct VersionRecord
{
    QString name;
    QDateTime stamp;

    static VersionRecord fromText(const QString &text);
};

// A new-version description: an XML document whose root element holds the elements
// `version` (a version text) and `description` (rich text); the first of each counts.
struct UpgradeDescription
{
    QString version;
    QString description;

    // False when the document does not parse or lacks one of the two elements.
    static bool parse(const QByteArray &document, UpgradeDescription *result);
};

// What the description file offers against the installed version.
struct UpgradeInfo
{
    VersionRecord installed;
    VersionRecord offered;
    QString description;
    bool valid = false;

    // Reads the file; one that cannot be read or parsed leaves the information invalid.
    static UpgradeInfo read(const QString &fileName, const QString &installedVersion);
    // A valid description of a release built after the installed one.
    bool offersNewerVersion() const;
};
