// The window at scale: projects of n cycles (the sample's cycles repeated along a
// walk over its drawing, and at random spots) opened in the real program, driven
// offscreen: start-up, choosing the assessment on the Analysis page, showing every
// layer in turn, and "Generate Report". Each project runs in a process of its own
// (fresh heap, its own peak memory); the sample project runs beside them.
//
//   bench_window [cycles] [folder]        default 10000, a temporary folder
//
// Prints one line per figure, "name value unit", below a line naming the project.
// SV_BENCH_NO_REPORT=1 leaves the report out (it is the longest step by far);
// SV_BENCH_EACH_LAYER=1 prints the time of every layer switch.

#include "app/model.h"
#include "app/runner.h"
#include "heatmap/heatvorn.h"
#include "heatmap/layer.h"
#include "pagekit/areawidget.h"
#include "pagekit/mode.h"
#include "pages/analysis/analysiswindow.h"
#include "pages/results/layersmodel.h"
#include "pages/results/layersview.h"
#include "pages/results/resultsview.h"
#include "shell/mainwindow.h"
#include "shell/modeselector.h"
#include "shell/reportwindow.h"
#include "shell/sitrovamain.h"
#include "shell/userinterface.h"
#include "testsupport/peakmemory.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char sampleProject[] = SV_SOURCE_DIR "/examples/clinic-ward.svProject";

// Writes the sample project with n cycles: its cycles repeated in turn, placed along a
// walk over the drawing row by row, or at random spots.
bool writeProject(const QString &path, int cycles, bool walk)
{
    QFile in(QString::fromLatin1(sampleProject));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    const int locationsAt = lines.indexOf(QRegularExpression(QStringLiteral("^\\s*<locations>")));
    const int measurementsEnd = lines.indexOf(QRegularExpression(QStringLiteral("^\\s*</measurements>")));
    if (locationsAt < 0 || measurementsEnd < 0)
        return false;
    QSize drawing(1000, 550);
    const QRegularExpression cycleAttribute(QStringLiteral(" cycle=\"(\\d+)\""));
    QMap<int, QStringList> byCycle;
    for (int i = locationsAt; i < measurementsEnd; ++i) {
        const QRegularExpressionMatch match = cycleAttribute.match(lines.at(i));
        if (lines.at(i).contains(QLatin1String("<measurement ")) && match.hasMatch())
            byCycle[match.captured(1).toInt()] << lines.at(i);
    }
    const int sampleCycles = byCycle.size();
    if (sampleCycles == 0)
        return false;

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream stream(&out);
    stream.setCodec("UTF-8");
    for (int i = 0; i < locationsAt; ++i) {
        QString line = lines.at(i);
        if (line.contains(QLatin1String("<result ")))
            line.replace(QRegularExpression(QStringLiteral(" cycles=\"\\d+\"")), QStringLiteral(" cycles=\"%1\"").arg(cycles));
        stream << line << '\n';
    }
    QVector<QPoint> spots(cycles);
    const int columns = int(std::ceil(std::sqrt(cycles * double(drawing.width()) / drawing.height())));
    const int rows = (cycles + columns - 1) / columns;
    QRandomGenerator random(7);
    for (int i = 0; i < cycles; ++i) {
        if (walk) {
            // Row by row, every other row backwards, as someone walks a floor.
            const int row = i / columns;
            const int column = row % 2 ? columns - 1 - i % columns : i % columns;
            spots[i] = QPoint(20 + (drawing.width() - 40) * column / qMax(1, columns - 1),
                              20 + (drawing.height() - 40) * row / qMax(1, rows - 1));
        } else {
            spots[i] = QPoint(10 + random.bounded(drawing.width() - 20), 10 + random.bounded(drawing.height() - 20));
        }
    }
    stream << lines.at(locationsAt) << '\n';
    for (const QPoint &spot : spots)
        stream << QStringLiteral("        <location x=\"%1\" y=\"%2\"/>\n").arg(spot.x()).arg(spot.y());
    stream << QStringLiteral("       </locations>\n       <measurements>\n");
    const QRegularExpression x(QStringLiteral(" location_x=\"[^\"]*\""));
    const QRegularExpression y(QStringLiteral(" location_y=\"[^\"]*\""));
    for (int i = 0; i < cycles; ++i) {
        const QString cycle = QStringLiteral(" cycle=\"%1\"").arg(i + 1);
        const QString atX = QStringLiteral(" location_x=\"%1\"").arg(spots[i].x());
        const QString atY = QStringLiteral(" location_y=\"%1\"").arg(spots[i].y());
        for (QString line : byCycle.value(i % sampleCycles + 1)) {
            line.replace(cycleAttribute, cycle);
            line.replace(x, atX);
            line.replace(y, atY);
            stream << line << '\n';
        }
    }
    for (int i = measurementsEnd; i < lines.size(); ++i)
        stream << lines.at(i) << (i + 1 < lines.size() ? "\n" : "");
    stream.flush();
    return out.error() == QFile::NoError;
}

// The longest gap between the ticks of a 2 ms timer on the GUI thread.
class Heartbeat : public QObject
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = qMax(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start(2);
    }
    void reset()
    {
        m_clock.restart();
        m_longest = 0;
    }
    qint64 longest() const { return qMax(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

void figure(const char *name, double value, const char *unit)
{
    std::printf("%s %.0f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Runs the event loop until the page shows the layer and its picture is painted.
qint64 untilShown(AnalysisWindow *page, Layer *layer, QElapsedTimer &clock, qint64 limitMs = 600000)
{
    while (clock.elapsed() < limitMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (page->shownScene() && (!layer || page->shownLayer() == layer))
            break;
    }
    page->drawingView()->viewport()->repaint();
    return clock.elapsed();
}

// Runs the event loop until the view has laid its whole document out, and returns when
// that was: the view lays a long document out in steps from its own timer, and the
// scroll range grows with each. Done once the range has held for a second of idle loop.
qint64 untilLaidOut(QTextEdit *view, QElapsedTimer &clock, qint64 limitMs = 600000)
{
    QElapsedTimer held;
    held.start();
    int range = -1;
    qint64 lastChange = 0;
    while (clock.elapsed() < limitMs) {
        const qint64 before = clock.elapsed();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const int now = view->verticalScrollBar()->maximum();
        if (now != range || clock.elapsed() - before > 50) {
            range = now;
            lastChange = clock.elapsed();
            held.restart();
        } else if (held.elapsed() >= 1000) {
            break;
        }
    }
    return lastChange;
}

QList<Layer *> allLayers(Layer *root)
{
    QList<Layer *> out;
    for (Layer *child : root->layers()) {
        out << child;
        out << allLayers(child);
    }
    return out;
}

QModelIndex indexOf(LayersModel *model, Layer *layer)
{
    QList<Layer *> path;
    for (Layer *at = layer; at && at != model->heatVorn()->tree(); at = qobject_cast<Layer *>(at->parent()))
        path.prepend(at);
    QModelIndex index;
    for (Layer *step : path) {
        Layer *parent = qobject_cast<Layer *>(step->parent());
        index = model->index(parent->layers().indexOf(step), 0, index);
    }
    return index;
}

// One project in this process: the program as main runs it, steps driven from its loop.
QElapsedTimer sinceStart;

// A launcher that stays up, as the real one does: one that ends at once is started
// again and again, and each start forks the whole program, which at 100,000 cycles
// stalls the GUI thread for seconds.
QString idleLauncher(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("launcher"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QStringLiteral("/bin/true");
    script.write("#!/bin/sh\nexec sleep 100000\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

int runProject(const QString &project)
{
    QTemporaryDir folder;
    const QString launcher = idleLauncher(folder);
    SitrovaHooks hooks;
    hooks.modelReady = [launcher](Model *model) { model->runner()->setLauncherPath(launcher); };
    hooks.started = [](UserInterface *ui) {
        QTimer::singleShot(0, ui, [ui] {
            figure("startup_ms", sinceStart.elapsed(), "ms");
            auto *window = static_cast<MainWindow *>(ui->mainWindow());
            Heartbeat heartbeat;
            Mode *analysisMode = window->modeSelector()->modes().value(3);
            auto *page = qobject_cast<AnalysisWindow *>(analysisMode ? analysisMode->window : nullptr);
            if (!page) {
                std::fprintf(stderr, "no Analysis page\n");
                QApplication::exit(1);
                return;
            }
            analysisMode->action->trigger();
            QApplication::processEvents();

            heartbeat.reset();
            QElapsedTimer clock;
            clock.start();
            page->resultsView()->defaultSelection();
            figure("select_ms", untilShown(page, nullptr, clock), "ms");
            // The rest of the tree is computed while the first layer is on show.
            LayersModel *layers = page->layersView()->layersModel();
            while (layers->heatVorn() && layers->heatVorn()->isGenerating())
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            figure("tree_ms", clock.elapsed(), "ms");
            const qint64 selectStall = heartbeat.longest();
            heartbeat.reset();

            qint64 worst = 0;
            QString worstName;
            double total = 0;
            const QList<Layer *> all = allLayers(layers->heatVorn()->tree());
            const bool eachLayer = qEnvironmentVariableIsSet("SV_BENCH_EACH_LAYER");
            for (Layer *layer : all) {
                clock.restart();
                page->layersView()->selectionModel()->select(indexOf(layers, layer),
                                                             QItemSelectionModel::ClearAndSelect);
                const qint64 took = untilShown(page, layer, clock);
                if (eachLayer)
                    std::printf("# %lld ms %s\n", static_cast<long long>(took), qPrintable(layer->name()));
                total += took;
                if (took > worst) {
                    worst = took;
                    worstName = layer->name();
                }
            }
            figure("layers", all.size(), "layers");
            figure("layer_switch_ms", worst, "ms");
            figure("layer_switch_mean_ms", all.isEmpty() ? 0 : total / all.size(), "ms");
            std::printf("# slowest layer: %s\n", qPrintable(worstName));
            figure("select_stall_ms", selectStall, "ms");
            figure("layer_switch_stall_ms", heartbeat.longest(), "ms");
            figure("longest_stall_ms", qMax(selectStall, heartbeat.longest()), "ms");
            figure("peak_rss_mb", statusMiB("VmHWM:"), "MiB");

            if (!qEnvironmentVariableIsSet("SV_BENCH_NO_REPORT")) {
                QAction *report = ui->findAction(QStringLiteral("generateReportAction"));
                heartbeat.reset();
                clock.restart();
                report->trigger();
                figure("report_ms", clock.elapsed(), "ms");
                figure("report_stall_ms", heartbeat.longest(), "ms");
                heartbeat.reset();
                clock.restart();
                figure("report_view_ms", untilLaidOut(ui->reportWindow()->view(), clock), "ms");
                figure("report_view_stall_ms", heartbeat.longest(), "ms");
                figure("peak_rss_after_report_mb", statusMiB("VmHWM:"), "MiB");
            }
            QApplication::exit(0);
        });
    };
    sinceStart.start();
    QByteArray program("sitrova");
    QByteArray file = project.toLocal8Bit();
    char *argv[] = {program.data(), file.data(), nullptr};
    int argc = 2;
    return sitrovaMain(argc, argv, hooks);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && !std::strcmp(argv[1], "--run")) {
        return runProject(QString::fromLocal8Bit(argv[2]));
    }
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    QDir().mkpath(folder);

    struct Run {
        QString title;
        QString file;
    };
    QList<Run> runs{{QStringLiteral("sample (30 cycles)"), QString::fromLatin1(sampleProject)}};
    for (bool walk : {true, false}) {
        const QString name = QStringLiteral("%1-%2.svProject").arg(walk ? "walk" : "random").arg(cycles);
        const QString path = QDir(folder).filePath(name);
        if (!QFile::exists(path) && !writeProject(path, cycles, walk)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        runs << Run{QStringLiteral("%1 cycles, %2").arg(cycles).arg(walk ? "walk" : "random spots"), path};
    }
    for (const Run &run : runs) {
        std::printf("# %s: %s\n", qPrintable(run.title), qPrintable(run.file));
        std::fflush(stdout);
        // A home of its own: no autosave copy, settings or instance lock of the user's.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--run"), run.file});
        child.waitForFinished(-1);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            std::printf("# run ended abnormally (exit %d, %s)\n", child.exitCode(),
                        child.exitStatus() == QProcess::NormalExit ? "normal" : "crashed");
    }
    return 0;
}
