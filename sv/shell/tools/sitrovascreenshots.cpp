// Runs sitrova, shows each mode page in turn and saves the main window as
// "sitrova-<page>.png" into the folder named by SV_SCREENSHOT_DIR (default: the
// current folder), then quits. Made for scripts/screenshots.sh under Xvfb.
#include "app/model.h"
#include "app/runner.h"
#include "app/survey.h"
#include "document/feedback.h"
#include "document/result.h"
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

static void save(QWidget *window, const QDir &out, const QString &name)
{
    const QString file = out.filePath(QStringLiteral("sitrova-%1.png").arg(name));
    if (!window->grab().save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// The Survey page as it looks while the project's last assessment runs: its cycles'
// circles, feedback dots on the mobile agent's network, and the networks it heard.
static void replayLastAssessment(Survey *survey)
{
    Area *area = survey->activeArea();
    if (!area || area->results().isEmpty())
        return;
    Result *result = area->results().last();
    Feedback *feedback = survey->feedback();
    feedback->setResult(result);
    const QStringList clients = result->clients();
    if (!clients.isEmpty())
        feedback->selectServiceSet(result->serviceSet(clients.first()));
    feedback->regenerate();
    emit feedback->locationsUpdated();
    emit feedback->accessPointsUpdated();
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
            Model *model = Model::instance();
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
            window->stack()->setCurrentIndex(2);
            replayLastAssessment(model->survey());
            settle();
            save(window, out, QStringLiteral("survey-assessment"));
            QApplication::quit();
        });
    };
    return sitrovaMain(argc, argv, hooks);
}
