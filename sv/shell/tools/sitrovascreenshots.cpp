// Runs sitrova, shows each mode page in turn and saves the main window as
// "sitrova-<page>.png" into the folder named by SV_SCREENSHOT_DIR (default: the
// current folder), then quits. Made for scripts/screenshots.sh under Xvfb.
#include "app/model.h"
#include "app/runner.h"
#include "pagekit/mode.h"
#include "pages/advanced/advancedwindow.h"
#include "pages/results/resultsview.h"
#include "shell/mainwindow.h"
#include "shell/modeselector.h"
#include "shell/sitrovamain.h"
#include "shell/userinterface.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

static void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

static void save(QWidget *window, const QDir &out, const QString &name)
{
    const QString file = out.filePath(QStringLiteral("sitrova-%1.png").arg(name));
    if (!window->grab().save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// Clicks the Advanced page's tab button of that text.
static void showAdvancedPage(MainWindow *window, const QString &text)
{
    auto *advanced = window->findChild<AdvancedWindow *>();
    for (QToolButton *button : advanced ? advanced->findChildren<QToolButton *>() : QList<QToolButton *>()) {
        if (button->text() == text)
            button->click();
    }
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
                // The Analysis and Report pages show the first assessment.
                if (i == 3) {
                    if (auto *results = modes.at(i)->window->findChild<ResultsView *>())
                        results->defaultSelection();
                }
                settle();
                save(window, out, names.at(i));
            }
            showAdvancedPage(window, QStringLiteral("Application SLAs"));
            settle();
            save(window, out, QStringLiteral("application-slas"));
            showAdvancedPage(window, QStringLiteral("RF Signal SLAs"));
            settle();
            save(window, out, QStringLiteral("signal-slas"));
            QApplication::quit();
        });
    };
    return sitrovaMain(argc, argv, hooks);
}
