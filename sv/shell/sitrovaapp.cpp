#include "sitrovaapp.h"

#include <QDir>
#include <QMessageBox>
#include <cstdio>

QString instanceLockPath()
{
    return QDir::home().filePath(QStringLiteral("Norvane/Sitrova/sitrova.lock"));
}

SitrovaApp::SitrovaApp(int &argc, char **argv) : SvApplication(argc, argv) {}

SitrovaApp::~SitrovaApp() = default;

// On a platform without a screen nobody could answer a box.
static bool canShowDialogs()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool SitrovaApp::claimSingleInstance(bool mayShowBox)
{
    const QString path = instanceLockPath();
    QDir().mkpath(QFileInfo(path).path());
    m_instanceGuard = std::make_unique<QLockFile>(path);
    // Only a lock whose owner process is gone is stale, however old it is.
    m_instanceGuard->setStaleLockTime(0);
    if (m_instanceGuard->tryLock(0))
        return true;
    m_instanceGuard.reset();
    const QString text = QStringLiteral("Sitrova is already running.");
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (mayShowBox && canShowDialogs())
        QMessageBox::warning(nullptr, QStringLiteral("Sitrova"), text, QMessageBox::Ok);
    return false;
}
