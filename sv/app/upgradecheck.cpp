/*
 * Judges the description file left by an earlier run, then decides by date whether to fetch a new
 * one. A DownloadFile carries one request through start(), replyFinished() and storeDescription()
 * and then deletes itself. The settings link the runs: replyFinished() stores the due date that a
 * later checkForUpgrade() reads.
 */
#include "upgradecheck.h"

#include "base/buildversion.h"
#include "base/datadirs.h"
#include "base/settingsdate.h"
#include "base/trace.h"
#include "upgradeinfo.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSettings>

static int traceLevel = 1;

static const char urlKey[] = "UpgradeCheck/url";
static const char nextCheckKey[] = "UpgradeCheck/nextCheckOn";
static const char forceKey[] = "UpgradeCheck/forceCheck";

QString upgradeDescriptionPath()
{
    return dataDir().filePath(QStringLiteral("sv-upgrade.xml"));
}

QUrl defaultUpgradeUrl()
{
    return QUrl(productWebAddress() + QStringLiteral("/upgrade-check/sv-upgrade.xml"));
}

DownloadFile *checkForUpgrade(const std::function<void(const QString &)> &showDescription)
{
    const UpgradeInfo info = UpgradeInfo::read(upgradeDescriptionPath(), QCoreApplication::applicationVersion());
    if (info.offersNewerVersion()) {
        showDescription(info.description);
    }

    const QDate today = QDate::currentDate();
    QSettings settings;
    // On a first run on 10 March, 11 March is stored, so today < nextCheck holds and nothing is
    // downloaded unless forced; from 11 March on the check is due.
    if (!settings.contains(nextCheckKey))
        writeSettingsDate(settings, nextCheckKey, today.addDays(1));
    const QDate nextCheck = readSettingsDate(settings, nextCheckKey);
    const bool force = settings.value(forceKey, false).toBool();
    // A date that cannot be read counts as due.
    if (!force && nextCheck.isValid() && today < nextCheck)
        return nullptr;
    auto *download = new DownloadFile;
    download->start();
    return download;
}

DownloadFile::DownloadFile() : m_manager(new QNetworkAccessManager(this))
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &DownloadFile::replyFinished);
}

void DownloadFile::start()
{
    const QUrl url = QSettings().value(urlKey, defaultUpgradeUrl()).toUrl();
    // The answer arrives through the event loop, so the caller can still connect to finished()
    // after checkForUpgrade() has returned the object.
    m_manager->get(QNetworkRequest(url));
    SV_TRACE_DEBUG << "Starting download from" << url.toString();
}

bool DownloadFile::storeDescription(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        SV_TRACE_DEBUG << "download failed:" << reply->errorString();
        return false;
    }
    // Without an HTTP status the attribute is invalid and toInt() gives 0, which is refused as
    // well.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        SV_TRACE_DEBUG << "download failed: HTTP status" << status;
        return false;
    }
    const QByteArray body = reply->readAll();
    UpgradeDescription description;
    // Parsing only vets the body here; the bytes are stored as received and parsed again by a
    // later run.
    if (!UpgradeDescription::parse(body, &description)) {
        SV_TRACE_DEBUG << "download failed: not a version description";
        return false;
    }
    QSaveFile file(upgradeDescriptionPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        SV_TRACE_DEBUG << "download failed: cannot write" << file.fileName() << file.errorString();
        return false;
    }
    return true;
}

void DownloadFile::replyFinished(QNetworkReply *reply)
{
    const QString url = reply->request().url().toString();
    const bool success = storeDescription(reply);
    const QDate nextCheck = QDate::currentDate().addDays(success ? 7 : 1);
    if (success) {
        SV_TRACE_DEBUG << "Download complete from" << url;
    }
    SV_TRACE_DEBUG << "next check on" << nextCheck;
    QSettings settings;
    writeSettingsDate(settings, nextCheckKey, nextCheck);
    // Stores the address just used, so later runs take it from the settings rather than from
    // defaultUpgradeUrl().
    settings.setValue(urlKey, url);
    reply->deleteLater();
    emit finished(success);
    // Deferred, because this slot still runs inside a signal of m_manager, which is a child of
    // this object.
    deleteLater();
}
