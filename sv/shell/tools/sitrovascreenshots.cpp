// Runs sitrova, shows each mode page in turn and saves the main window as
// "sitrova-<page>.png" into the folder named by SV_SCREENSHOT_DIR (default: the
// current folder), then quits. Made for scripts/screenshots.sh under Xvfb.
#include "app/model.h"
#include "app/runner.h"
#include "pagekit/mode.h"
#include "shell/mainwindow.h"
#include "shell/modeselector.h"
#include "shell/sitrovamain.h"
#include "shell/userinterface.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStackedWidget>
#include <QTimer>
#include <cstdio>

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
                const QString file = out.filePath(QStringLiteral("sitrova-%1.png").arg(names.at(i)));
                if (!window->grab().save(file))
                    std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                else
                    std::printf("%s\n", qPrintable(file));
            }
            QApplication::quit();
        });
    };
    return sitrovaMain(argc, argv, hooks);
}
