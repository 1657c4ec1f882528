// Makes the sample project of examples/: a headless assessment of the ward's floor
// against real agents on loopback. Run by scripts/make-example.sh.
#include "examplewalk.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

// The back end's debug trace would drown the progress lines.
static void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Warnings and worse still get through. Qt ends the program itself once the handler returns
    // from a fatal message.
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

int main(int argc, char *argv[])
{
    // Installed before the application object is built, so that messages from its start-up are
    // filtered too.
    qInstallMessageHandler(quietDebug);
    // The drawing's labels need fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set by now. A
    // value already in the environment wins.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Walks the sample ward with real agents and saves the project."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("The project file to write."));
    const QCommandLineOption cycles(QStringLiteral("cycles"), QStringLiteral("Spots to measure (1 to 30)."),
                                    QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the radio's fading."),
                                  QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("Keep the agents' logs in this folder."),
                                  QStringLiteral("folder"));
    parser.addOptions({cycles, seed, keep});
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    bool cyclesOk = false;
    bool seedOk = false;
    ExampleWalk walk;
    walk.cycles = parser.value(cycles).toInt(&cyclesOk);
    walk.seed = parser.value(seed).toUInt(&seedOk);
    // The upper limit equals the 30 spots of FloorPlan::walk(). showHelp() ends the program with
    // exit code 2, so the code below runs only with checked numbers and exactly one positional
    // argument.
    if (positional.size() != 1 || !cyclesOk || walk.cycles < 1 || walk.cycles > 30 || !seedOk)
        parser.showHelp(2);
    walk.output = positional.first();

    QTemporaryDir work;
    work.setAutoRemove(!parser.isSet(keep));
    // Without "keep", the agents' files go to the temporary folder, which is removed when "work"
    // goes out of scope, after run() has returned.
    walk.workFolder = parser.isSet(keep) ? parser.value(keep) : work.path();
    if (!QDir().mkpath(walk.workFolder))
        return 1;
    // Exit code 1 stands for a failed walk as well as for a work folder that could not be made.
    return walk.run() ? 0 : 1;
}
