// Heat-map bands at scale: mesh, outlines and paint of n graded points on a
// 3000 x 2000 drawing, beside the plain method of the tests (run in a child process
// and given up after a minute).
//
//   bench_heatmap [sizes...]            default 1000 10000 100000
//   bench_heatmap --reference n smooth|noisy|walk    (the child's part)

#include "heatmap/mesh.h"
#include "meshsets.h"
#include "heatmap/prototypeheatvorngenerator.h"
#include "referencemesh.h"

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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);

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
