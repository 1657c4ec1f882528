#include "scriptmode.h"

#include "app/model.h"
#include "base/notice.h"
#include "script/script.h"
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QScriptContext>
#include <QScriptEngine>
#include <QTimer>
#include <cstdio>

ScriptRequest scriptRequest(int argc, char **argv)
{
    ScriptRequest request;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--script") == 0) {
            request.present = true;
            if (i + 1 < argc)
                request.file = QString::fromLocal8Bit(argv[i + 1]);
            break;
        }
    }
    return request;
}

void chooseHeadlessPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// print(...): the texts of all arguments joined by blanks, as one line of the
// standard output.
static QScriptValue printLine(QScriptContext *context, QScriptEngine *engine)
{
    QStringList texts;
    for (int i = 0; i < context->argumentCount(); ++i)
        texts << context->argument(i).toString();
    std::fprintf(stdout, "%s\n", texts.join(QLatin1Char(' ')).toLocal8Bit().constData());
    std::fflush(stdout);
    return engine->undefinedValue();
}

// Without a window the warnings and errors that would be shown go to the error output.
static void reportNotice(const Notice &notice)
{
    const Notice::Types types = notice.types();
    const char *kind = types.testFlag(Notice::Error) ? "Error" : types.testFlag(Notice::Warning) ? "Warning" : nullptr;
    if (kind)
        std::fprintf(stderr, "%s: %s\n", kind, notice.message().toLocal8Bit().constData());
}

int runScript(const QString &file)
{
    Model *model = Model::instance();
    QObject::connect(model->notifications(), &Notifications::notify, &reportNotice);
    model->createProject();
    Script script;
    // Stopped before the script has asked to exit: not a success.
    TerminationSignals terminations;
    QObject::connect(&terminations, &TerminationSignals::received,
                     [](int signal) { QCoreApplication::exit(128 + signal); });
    script.engine()->globalObject().setProperty(QStringLiteral("print"), script.engine()->newFunction(printLine));
    // Inside the event loop, so that an error of the file can end it.
    QTimer::singleShot(0, &script, [&script, file] { script.processFile(file); });
    const int exitCode = QCoreApplication::exec();
    return script.fileFailed() ? 1 : exitCode;
}
