// Heat-map bands at scale: mesh, outlines and paint of n graded points on a
// 3000 x 2000 drawing, beside the plain method of the tests (run in a child process
// and given up after a minute).
//
//   bench_heatmap [sizes...]            default 1000 10000 100000
//   bench_heatmap --reference n smooth|noisy|walk    (the child's part)
//   bench_heatmap --radius              the sample's whole map at growing radii
//   bench_heatmap --radius-run radius scale         (the child's part)

#include "heatmap/heatvorn.h"
#include "heatmap/layer.h"
#include "heatmap/mesh.h"
#include "heatmapfixture.h"
#include "meshsets.h"
#include "heatmap/prototypeheatvorngenerator.h"
#include "referencemesh.h"
#include "testsupport/peakmemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTextStream>

namespace {

const QSize drawingSize(3000, 2000);
const double radius = 100.0;

template <typename M>
qint64 runOnce(const ElementList &elements)
{
    QElapsedTimer timer;
    timer.start();
    M mesh(elements, radius);
    mesh.setGradient(PrototypeHeatVornGenerator::gradient());
    QImage picture(drawingSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    mesh.paint(&painter);
    painter.end();
    return timer.elapsed();
}

// The best of a few runs, so a busy neighbour on the machine counts less.
qint64 fastTime(const ElementList &elements)
{
    qint64 best = -1;
    for (int i = 0; i < 3; ++i) {
        const qint64 t = runOnce<Mesh>(elements);
        best = best < 0 ? t : qMin(best, t);
    }
    return best;
}

QString referenceTime(const QString &program, int count, const QString &set)
{
    QProcess child;
    child.start(program, {QStringLiteral("--reference"), QString::number(count), set});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("> 60000");
    }
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed();
}

// The sample's laptop signal-strength map, whole (bands, mask, legend, drawing), at a
// radius of influence and scale: "picture pixels ms MiB", the best time of three and
// the peak memory of the first above what the process held before it.
int radiusRun(QTextStream &out, double radius, double scale)
{
    Project project;
    Result *result = Fixture::exampleAssessment(&project);
    if (!result || result->clients().isEmpty())
        return 1;
    HeatVorn heatVorn;
    heatVorn.generate(result);
    const Layer *layer = Fixture::child(Fixture::child(heatVorn.clientLayer(result->clients().first()),
                                                       QStringLiteral("RF Signals")),
                                        QStringLiteral("Signal Strength for SSID clinic"));
    if (!layer || !result->area()->setDrawingScale(scale) || !result->area()->setRadiusOfInfluence(radius))
        return 1;
    const HeatMapSketch sketch = layer->sketch();
    qint64 best = -1;
    double peak = -1;
    QSize size;
    for (int i = 0; i < 3; ++i) {
        const double before = statusMiB("VmRSS:");
        resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        const HeatMapPicture picture = PrototypeHeatVornGenerator::paint(sketch);
        const qint64 ms = timer.elapsed();
        if (peak < 0)
            peak = statusMiB("VmHWM:") - before;
        size = picture.image.size();
        best = best < 0 ? ms : qMin(best, ms);
    }
    out << size.width() << 'x' << size.height() << ' ' << sketch.radius << ' ' << best << ' ' << peak << '\n';
    return 0;
}

// The map at growing radii, each in a process of its own, beside the sample's own 3 m.
int radiusFigures(QTextStream &out, const QString &program)
{
    out << "| radius | pixels | picture | time (ms) | peak (MiB) | time, memory to 3 m's |\n"
           "|---|---|---|---|---|---|\n";
    double ownMs = 0, ownPeak = 0;
    const struct
    {
        const char *radius, *scale, *name;
    } runs[] = {{"3", "25", "3 m (the sample's)"},   {"10", "25", "10 m"},  {"30", "25", "30 m"},
                {"100", "25", "100 m (the Site page's largest)"}, {"330", "25", "330 m (a file's largest)"},
                {"330", "1e6", "330 at 1e6 pixels a unit"}};
    for (const auto &run : runs) {
        QProcess child;
        child.start(program, {QStringLiteral("--radius-run"), QLatin1String(run.radius), QLatin1String(run.scale)});
        child.waitForFinished(-1);
        const QStringList got = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (child.exitCode() != 0 || got.size() != 4) {
            out << "| " << run.name << " | run failed | | | | |\n";
            continue;
        }
        const double ms = qMax(got.at(2).toDouble(), 1.0), peak = qMax(got.at(3).toDouble(), 1.0);
        if (ownMs == 0) {
            ownMs = ms;
            ownPeak = peak;
        }
        out << "| " << run.name << " | " << got.at(1) << " | " << got.at(0) << " | " << got.at(2) << " | "
            << QString::number(peak, 'f', 0) << " | " << QString::number(ms / ownMs, 'f', 1) << "x, "
            << QString::number(peak / ownPeak, 'f', 1) << "x |\n";
        out.flush();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);

    if (args.value(0) == QLatin1String("--radius"))
        return radiusFigures(out, app.applicationFilePath());
    if (args.value(0) == QLatin1String("--radius-run"))
        return radiusRun(out, args.value(1).toDouble(), args.value(2).toDouble());
    if (args.value(0) == QLatin1String("--reference")) {
        QObject owner;
        const ElementList elements = MeshSets::named(&owner, qPrintable(args.value(2)), args.value(1).toInt(), 11,
                                                         drawingSize.width(), drawingSize.height());
        out << runOnce<ReferenceMesh>(elements) << '\n';
        return 0;
    }

    QList<int> sizes;
    for (const QString &arg : args)
        sizes.append(arg.toInt());
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};

    out << "| points | set | fast (ms) | plain method (ms) | ratio |\n|---|---|---|---|---|\n";
    out.flush();
    for (int count : sizes) {
        for (const char *set : {"smooth", "noisy", "walk"}) {
            QObject owner;
            const ElementList elements =
                MeshSets::named(&owner, set, count, 11, drawingSize.width(), drawingSize.height());
            const qint64 fast = fastTime(elements);
            const QString plain = referenceTime(app.applicationFilePath(), count, QString::fromLatin1(set));
            bool ok = false;
            const double plainMs = plain.toDouble(&ok);
            const QString ratio = ok ? QString::number(plainMs / qMax<qint64>(fast, 1), 'f', 0) + QLatin1Char('x')
                                     : QStringLiteral("-");
            out << "| " << count << " | " << set << " | " << fast << " | " << plain
                << " | " << ratio << " |\n";
            out.flush();
        }
    }
    return 0;
}
