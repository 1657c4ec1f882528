// Runs sitrova, shows each mode page in turn and saves the main window as
// "sitrova-<page>.png" into the folder named by SV_SCREENSHOT_DIR (default: the
// current folder), then quits. Made for scripts/screenshots.sh under Xvfb.
#include "app/model.h"
#include "app/runner.h"
#include "document/config.h"
#include "document/network.h"
#include "document/project.h"
#include "pages/advanced/advancedwindow.h"
#include "pages/networks/editnetworkdialog.h"
#include "pagekit/mode.h"
#include "shell/mainwindow.h"
#include "shell/modeselector.h"
#include "shell/sitrovamain.h"
#include "shell/userinterface.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

static void save(QWidget *widget, const QDir &out, const QString &name)
{
    const QString file = out.filePath(QStringLiteral("sitrova-%1.png").arg(name));
    if (!widget->grab().save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

static void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

int main(int argc, char *argv[])
{
    SitrovaHooks hooks;
    // The pictures need no agent.
    hooks.modelReady = [](Model *model) { model->runner()->setLauncherPath(QStringLiteral("/bin/true")); };
    hooks.started = [](UserInterface *ui) {
        QTimer::singleShot(500, ui, [ui] {
            const QDir out(qEnvironmentVariableIsSet("SV_SCREENSHOT_DIR") ? qEnvironmentVariable("SV_SCREENSHOT_DIR")
                                                                          : QDir::currentPath());
            auto *window = static_cast<MainWindow *>(ui->mainWindow());
            const QStringList names{"site", "agents", "survey", "analysis", "report", "advanced"};
            const QList<Mode *> modes = window->modeSelector()->modes();
            for (int i = 0; i < modes.size() && i < names.size(); ++i) {
                // The Survey button also starts an assessment; its page is shown directly.
                if (i == 2)
                    window->stack()->setCurrentIndex(i);
                else
                    modes.at(i)->action->trigger();
                settle();
                save(window, out, names.at(i));
            }
            // The Advanced page's ecosystem types, still on the Advanced mode.
            for (QToolButton *button : window->findChildren<QToolButton *>()) {
                if (button->text() == QLatin1String("Ecosystem Types"))
                    button->click();
            }
            settle();
            save(window, out, QStringLiteral("ecosystem-types"));
            // The profile dialog on the first profile, showing a WPA2 credential page;
            // closed without a change.
            Config *config = Model::instance()->project()->firstConfig();
            if (Network *network = config ? config->network(config->networkNames().value(0)) : nullptr) {
                EditNetworkDialog dialog(network);
                QTimer::singleShot(300, &dialog, [&dialog, &out] {
                    auto *method = dialog.findChild<QComboBox *>(QStringLiteral("authenticationMethodComboBox"));
                    method->setCurrentText(QStringLiteral("WPA2"));
                    dialog.findChild<QComboBox *>(QStringLiteral("typeComboBox"))
                        ->setCurrentText(QStringLiteral("PEAP-MSCHAPv2"));
                    settle();
                    save(&dialog, out, QStringLiteral("network-profile"));
                    dialog.reject();
                });
                dialog.run();
            }
            QApplication::quit();
        });
    };
    return sitrovaMain(argc, argv, hooks);
}
