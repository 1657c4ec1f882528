#pragma once

#include <QObject>
#include <QPointer>
#include <QScriptValue>
#include <QStringList>

class QScriptEngine;
class QScriptEngineDebugger;
class WindowListener;

// Results travel in signals.
Q_DECLARE_METATYPE(QScriptValue)

// The program's scripting interface: a QtScript engine whose global object holds the
// model root "sv", the application object "svApp", object-inspection functions,
// constructors of the program's classes and conversions of its value types. Lives in
// the GUI thread; objects of the worker thread are reached through thread proxies.
class Script : public QObject
{
    Q_OBJECT
public:
    Script();
    ~Script() override;

    QScriptEngine *engine() const { return m_engine; }
    QScriptEngineDebugger *debugger() const { return m_debugger; }
    // Whether a run file, or one of its signal handlers, left an exception uncaught: the
    // run then fails, whatever exit code the script asks for afterwards.
    bool fileFailed() const { return m_fileFailed; }
    // The console, once it has been shown.
    WindowListener *windowListener() const;
    // Creates the console on first use, shows it and focuses its input line.
    void showWindowListener();

signals:
    void l_result(const QScriptValue &result);
    void l_error(const QScriptValue &result, const QStringList &backtrace);

public slots:
    // Runs a whole file ("-" for standard input) without a console; messages go to
    // the error output. An unreadable file or an uncaught exception asks the event
    // loop to exit with 1.
    void processFile(const QString &filename);
    void evaluate(const QString &program, const QString &filename, int lineNumber);
    void evaluate(const QString &program, const QString &filename);
    void attachDebugger();
    void detachDebugger();
    void triggerInterrupt();

private slots:
    // An exception a script function connected to a signal left uncaught.
    void onSignalHandlerException(const QScriptValue &exception);

private:
    void reportToErrorOutput(const QScriptValue &result, const QStringList &backtrace);
    // The program's value, or the uncaught exception with its backtrace.
    QScriptValue run(const QString &program, const QString &filename, int lineNumber, bool *failed,
                     QStringList *backtrace);

    QScriptEngine *m_engine = nullptr;
    QScriptEngineDebugger *m_debugger = nullptr;
    QPointer<WindowListener> m_windowListener;
    // Set once a file has been run: errors of later signal handlers then end the
    // program as the file's own errors do.
    bool m_runsFile = false;
    bool m_fileFailed = false;
};
