#pragma once

#include <QDate>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The new-version check, spread over two runs: a run whose check is due downloads
// the description "sv-upgrade.xml" into the data folder; a later run shows it when
// it describes a release built after this one.
//
// Settings: "UpgradeCheck/url" (where to download from), "UpgradeCheck/nextCheckOn"
// (the first date a download is due; tomorrow on the very first run) and
// "UpgradeCheck/forceCheck" (download at every start).

// The description file in the data folder.
QString upgradeDescriptionPath();
QUrl defaultUpgradeUrl();

class DownloadFile;

// Hands a stored newer description (rich text) to showDescription, then starts a
// download when one is due and returns it (it deletes itself when done); null when
// none is due.
DownloadFile *checkForUpgrade(const std::function<void(const QString &description)> &showDescription);

// One download of the description. Only an HTTP 200 answer whose body is a complete
// description counts: it replaces the file atomically and the next check is due in
// 7 days. Anything else keeps the old file and makes the next check due tomorrow.
class DownloadFile : public QObject
{
    Q_OBJECT
public:
    DownloadFile();

    void start();

signals:
    void finished(bool success);

private slots:
    void replyFinished(QNetworkReply *reply);

private:
    bool storeDescription(QNetworkReply *reply);

    QNetworkAccessManager *m_manager;
};
