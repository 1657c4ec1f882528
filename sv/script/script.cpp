/*
 * Runs script text in one QtScript engine and decides where the outcome goes. evaluate() and
 * processFile() both pass through run(), which hands back the value or the exception and leaves
 * the engine clear. evaluate() then answers by signal, while processFile() writes a failure to the
 * error output and asks the event loop to exit with 1. Exceptions from signal handlers arrive
 * separately and take one route or the other by m_runsFile, which stays set once processFile() has
 * set it.
 */
#include "script.h"

#include "extensionfolder.h"
#include "scriptownership.h"
#include "scriptglobals.h"
#include "scripttypes.h"
#include "windowlistener.h"

#include "app/model.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QScriptEngine>
#include <QScriptEngineDebugger>
#include <cstdio>

Script::Script() : m_engine(new QScriptEngine(this))
{
    qRegisterMetaType<QScriptValue>();
    m_engine->setObjectName(QStringLiteral("sv-script"));
    addDevelopmentExtensionFolder();
    registerScriptTypes(m_engine);
    installDeletionGuard(m_engine);
    // Replaces the engine's global object, so the constructors are added afterwards: they then
    // land on the new object, not on the standard one behind it.
    addScriptGlobals(m_engine, Model::instance());
    addScriptConstructors(m_engine);
    connect(m_engine, &QScriptEngine::signalHandlerException, this, &Script::onSignalHandlerException);
}

Script::~Script()
{
    // Goes while m_engine still exists, since the engine is a child that ~QObject() frees later.
    // The pointer may be null here.
    delete m_windowListener;
}

WindowListener *Script::windowListener() const
{
    return m_windowListener;
}

void Script::showWindowListener()
{
    // The QPointer turns null when the window is destroyed, so the next call makes a new one.
    if (!m_windowListener)
        m_windowListener = new WindowListener(this);
    m_windowListener->show();
}

QScriptValue Script::run(const QString &program, const QString &filename, int lineNumber, bool *failed,
                         QStringList *backtrace)
{
    const QScriptValue result = m_engine->evaluate(program, filename, lineNumber);
    *failed = m_engine->hasUncaughtException();
    if (*failed) {
        *backtrace = m_engine->uncaughtExceptionBacktrace();
        // Clearing drops the backtrace too, hence the copy first; `result` still holds the
        // exception.
        m_engine->clearExceptions();
    }
    return result;
}

void Script::evaluate(const QString &program, const QString &filename, int lineNumber)
{
    bool failed = false;
    QStringList backtrace;
    const QScriptValue result = run(program, filename, lineNumber, &failed, &backtrace);
    if (failed)
        emit l_error(result, backtrace);
    else
        emit l_result(result);
}

void Script::evaluate(const QString &program, const QString &filename)
{
    evaluate(program, filename, 1);
}

void Script::processFile(const QString &filename)
{
    QString program;
    int lineNumber = 1;
    if (filename == QLatin1String("-")) {
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly))
            program = QString::fromUtf8(in.readAll());
    } else {
        QFile file(filename);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "ERROR: unable to open file %s\n", qPrintable(filename));
            QCoreApplication::exit(1);
            return;
        }
        program = QString::fromUtf8(file.readAll());
        if (program.startsWith(QLatin1String("#!"))) {
            const int end = program.indexOf(QLatin1Char('\n'));
            program = end < 0 ? QString() : program.mid(end + 1);
            lineNumber = 2;
        }
    }
    if (program.isEmpty())
        return;
    // Set before run(), so that a handler failing during the evaluation is already reported as the
    // file's error.
    m_runsFile = true;
    bool failed = false;
    QStringList backtrace;
    const QScriptValue result = run(program, filename, lineNumber, &failed, &backtrace);
    if (failed)
        reportToErrorOutput(result, backtrace);
}

void Script::reportToErrorOutput(const QScriptValue &result, const QStringList &backtrace)
{
    std::fprintf(stderr, "%s\nBacktrace:\n   %s\n", qPrintable(result.toString()),
                 qPrintable(backtrace.join(QLatin1String("\n   "))));
    m_fileFailed = true;
    QCoreApplication::exit(1);
}

void Script::onSignalHandlerException(const QScriptValue &exception)
{
    const QStringList backtrace = m_engine->uncaughtExceptionBacktrace();
    m_engine->clearExceptions();
    if (m_runsFile) {
        reportToErrorOutput(exception, backtrace);
        // A handler called from the file's own code: the file goes no further.
        if (m_engine->isEvaluating())
            m_engine->abortEvaluation();
    } else
        emit l_error(exception, backtrace);
}

void Script::attachDebugger()
{
    // Made on the first attach and kept after a detach; until then detaching and interrupting do
    // nothing.
    if (!m_debugger)
        m_debugger = new QScriptEngineDebugger(this);
    m_debugger->attachTo(m_engine);
}

void Script::detachDebugger()
{
    if (m_debugger)
        m_debugger->detach();
}

void Script::triggerInterrupt()
{
    if (m_debugger)
        m_debugger->action(QScriptEngineDebugger::InterruptAction)->trigger();
}
