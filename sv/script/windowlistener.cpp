/*
 * Runs a read-evaluate-print console on top of a Script. A line typed by the user goes through
 * onInput(), which either runs it as a console command or adds it to the pending program and
 * checks the syntax of the whole. A complete program leaves through l_evaluate, and the input line
 * stays disabled until onResult() or onError() brings the answer, so one evaluation from the
 * console is under way at a time. The prompt text doubles as the state: it tells a fresh entry
 * from one that is being continued.
 */
#include "windowlistener.h"

#include "script.h"

#include <QCompleter>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScriptContext>
#include <QScriptEngine>
#include <QStringListModel>
#include <QTextEdit>

// The widgets, the history model and the completer are children of the window, directly or through
// its panes, so the plain pointers to them are valid as long as the window is. The script is only
// referred to, not owned.
struct WindowListener::Private
{
    WindowListener *listener = nullptr;
    Script *script = nullptr;
    std::unique_ptr<QMainWindow> window;
    QLabel *prompt = nullptr;
    QStringListModel *historyModel = nullptr;
    QCompleter *history = nullptr;
    QLineEdit *input = nullptr;
    QTextEdit *transcript = nullptr;
    QTextEdit *output = nullptr;
    // Source lines collected so far, each ended by a newline; emptied once they are sent off or
    // rejected.
    QString pending;
};

static const QString readyPrompt = QStringLiteral(">>>");
static const QString continuingPrompt = QStringLiteral("...");

// print(...): the texts of all arguments joined by blanks, as one paragraph of the
// output pane.
static QScriptValue print(QScriptContext *context, QScriptEngine *engine)
{
    // The pane is not a global: installPrint() stores it as the data of the function object, and
    // the callee gives it back here. If the pane is gone the cast yields null and the text is
    // dropped, while the script goes on.
    QStringList texts;
    for (int i = 0; i < context->argumentCount(); ++i)
        texts << context->argument(i).toString();
    if (auto *pane = qobject_cast<QTextEdit *>(context->callee().data().toQObject()))
        pane->append(texts.join(QLatin1Char(' ')));
    return engine->undefinedValue();
}

WindowListener::WindowListener(Script *script) : d(new Private)
{
    d->listener = this;
    d->script = script;
    d->window = std::make_unique<QMainWindow>();
    d->window->setWindowTitle(QStringLiteral("Sitrova Script Console"));
    d->window->resize(535, 600);

    auto *central = new QWidget(d->window.get());
    auto *grid = new QGridLayout(central);
    d->transcript = new QTextEdit(central);
    d->transcript->setObjectName(QStringLiteral("transcript"));
    d->transcript->setReadOnly(true);
    d->prompt = new QLabel(readyPrompt, central);
    d->prompt->setObjectName(QStringLiteral("prompt"));
    d->input = new QLineEdit(central);
    d->input->setObjectName(QStringLiteral("input"));
    d->historyModel = new QStringListModel(d->window.get());
    d->history = new QCompleter(d->historyModel, d->window.get());
    // The popup offers the whole history whatever has been typed, in the model's order.
    d->history->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    d->history->setWrapAround(false);
    d->input->setCompleter(d->history);
    grid->addWidget(d->transcript, 0, 0, 1, 2);
    grid->addWidget(d->prompt, 1, 0);
    grid->addWidget(d->input, 1, 1);
    grid->setRowStretch(0, 10);
    grid->setColumnStretch(1, 10);
    d->window->setCentralWidget(central);

    auto *dock = new QDockWidget(QStringLiteral("Output"), d->window.get());
    dock->setObjectName(QStringLiteral("outputDock"));
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    d->output = new QTextEdit(dock);
    d->output->setObjectName(QStringLiteral("output"));
    d->output->setReadOnly(true);
    dock->setWidget(d->output);
    d->window->addDockWidget(Qt::BottomDockWidgetArea, dock);

    installPrint();
    QScriptEngine *engine = script->engine();
    // A failed import leaves an exception in the engine; clearing it lets the console start
    // without the extension.
    engine->importExtension(QStringLiteral("z"));
    engine->clearExceptions();

    // Queued, so that onInput() and loadFile() return to the event loop before the script starts
    // to run.
    connect(this, &WindowListener::l_evaluate, script,
            QOverload<const QString &, const QString &, int>::of(&Script::evaluate), Qt::QueuedConnection);
    connect(script, &Script::l_result, this, &WindowListener::onResult);
    connect(script, &Script::l_error, this, &WindowListener::onError);
    connect(d->input, &QLineEdit::returnPressed, this, &WindowListener::onInput);
}

// Defined here because Private is incomplete in the header, and the unique_ptr needs the full type
// to delete it.
WindowListener::~WindowListener() = default;

void WindowListener::show()
{
    d->window->show();
    d->window->raise();
    d->window->activateWindow();
    d->input->setFocus();
}

QMainWindow *WindowListener::window() const { return d->window.get(); }
QLineEdit *WindowListener::inputLine() const { return d->input; }
QLabel *WindowListener::prompt() const { return d->prompt; }
QTextEdit *WindowListener::transcript() const { return d->transcript; }
QTextEdit *WindowListener::output() const { return d->output; }
QStringList WindowListener::history() const { return d->historyModel->stringList(); }
QString WindowListener::pendingProgram() const { return d->pending; }

QString WindowListener::helpText()
{
    return QStringLiteral(
        "Listener Command Help\n"
        "   .load [<filename>] :: load and evaluate filename (prompt if no filename).\n"
        "   .debug {on|off} :: enable or disable debugger.\n"
        "   .break :: trigger an interrupt before the next evaluation if debug is on.\n"
        "   .cd [<directory>] :: change working directory, to the home directory if\n"
        "         no directory is specified.\n"
        "   .ls [<filter> ...] :: list files in working directory. Wildcard filters can\n"
        "         be used to limit what is returned.\n"
        "   .pwd :: print the working directory.");
}

// Binds the global name print to this console's output pane, replacing what the name held before.
// The engine's wrapper does not take ownership of the pane, which stays with its window.
void WindowListener::installPrint()
{
    QScriptEngine *engine = d->script->engine();
    QScriptValue function = engine->newFunction(print);
    function.setData(engine->newQObject(d->output));
    engine->globalObject().setProperty(QStringLiteral("print"), function);
}

void WindowListener::append(const QString &text)
{
    d->transcript->append(text);
}

// Ends the wait begun by onInput() or loadFile(), so every evaluation has to come back here or the
// input line stays disabled. An undefined result, as from a plain declaration, adds nothing to the
// transcript.
void WindowListener::onResult(const QScriptValue &result)
{
    d->input->setEnabled(true);
    d->input->setFocus();
    if (!result.isUndefined())
        append(result.toString());
}

// Goes through onResult() first, which enables the input line again and writes the error's own
// text above the backtrace.
void WindowListener::onError(const QScriptValue &result, const QStringList &backtrace)
{
    onResult(result);
    append(QStringLiteral("Backtrace:\n   %1").arg(backtrace.join(QLatin1String("\n   "))));
}

void WindowListener::onInput()
{
    const QString text = d->input->text();
    d->input->clear();
    // Echoed before the prompt can change, so the transcript shows the prompt the line was typed
    // at, such as ">>> 1 + 1".
    append(QStringLiteral("%1 %2").arg(d->prompt->text(), text));
    QStringList entries = d->historyModel->stringList();
    // Every line is recorded, including blank ones, repeats and console commands.
    entries.prepend(text);
    d->historyModel->setStringList(entries);

    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        // A blank line is kept as a newline, which preserves the line count of a program typed
        // over several lines; the prompt stays as it is.
        d->pending += QLatin1Char('\n');
        return;
    }
    // Commands count only at the ready prompt. On a continued entry a line such as ".toString()"
    // is program text.
    if (d->prompt->text() == readyPrompt && trimmed.startsWith(QLatin1Char('.'))) {
        runCommand(trimmed);
        d->prompt->setText(readyPrompt);
        return;
    }
    d->pending += text + QLatin1Char('\n');
    // The whole entry is checked again with each line. After "function f() {" the state is
    // Intermediate and the prompt turns to "..."; after a following "}" it is Valid, and "function
    // f() {\n}\n" is sent as one program.
    const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(d->pending);
    switch (check.state()) {
    case QScriptSyntaxCheckResult::Error:
        append(QStringLiteral("Syntax Error (%1, %2): %3")
                   .arg(check.errorLineNumber())
                   .arg(check.errorColumnNumber())
                   .arg(check.errorMessage()));
        d->prompt->setText(readyPrompt);
        // An error discards the whole entry, including its earlier lines that were accepted as
        // incomplete.
        d->pending.clear();
        break;
    case QScriptSyntaxCheckResult::Intermediate:
        d->prompt->setText(continuingPrompt);
        break;
    case QScriptSyntaxCheckResult::Valid: {
        d->input->setEnabled(false);
        // Copied before the pending text is cleared, since the signal is sent last.
        const QString program = d->pending;
        d->prompt->setText(readyPrompt);
        d->pending.clear();
        emit l_evaluate(program, QStringLiteral("listener"), 1);
        break;
    }
    }
}

// Takes a trimmed line that begins with a dot. Commands are told apart by their beginning, tested
// in this order, so a new command whose name starts with an existing one has to be tested before
// it.
void WindowListener::runCommand(const QString &line)
{
    const int blank = line.indexOf(QLatin1Char(' '));
    // Everything after the first blank is one argument: ".load my file.js" gives "my file.js", and
    // a bare ".cd" gives an empty string.
    const QString argument = blank < 0 ? QString() : line.mid(blank + 1);
    if (line.startsWith(QLatin1String(".load"))) {
        QString filename = argument;
        if (filename.isEmpty())
            filename = QFileDialog::getOpenFileName(d->window.get(), QStringLiteral("Load Script File"));
        // Still empty when the user cancels the dialog; then nothing is loaded.
        if (!filename.isEmpty())
            loadFile(filename);
    } else if (line.startsWith(QLatin1String(".debug"))) {
        // A bare ".debug" means on. Print is installed again after either switch, so that it ends
        // up bound to this console's pane whatever the switch did to the name.
        if (argument.isEmpty() || argument == QLatin1String("on")) {
            d->script->attachDebugger();
            installPrint();
        } else if (argument == QLatin1String("off")) {
            d->script->detachDebugger();
            installPrint();
        } else {
            append(QStringLiteral("syntax: .debug {on|off}"));
        }
    } else if (line.startsWith(QLatin1String(".break"))) {
        d->script->triggerInterrupt();
    } else if (line.startsWith(QLatin1String(".cd"))) {
        const QString directory = argument.isEmpty() ? QDir::homePath() : argument;
        // This changes the directory of the whole process, and with it what .ls lists and how
        // .load resolves a relative name.
        if (!QDir::setCurrent(directory))
            append(QStringLiteral("failed to change directory to %1").arg(directory));
    } else if (line.startsWith(QLatin1String(".ls"))) {
        // ".ls *.js *.txt" gives two filters; with none, all entries are listed.
        const QStringList filters = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QFileInfoList entries =
            QDir::current().entryInfoList(filters, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                          QDir::Name);
        for (const QFileInfo &entry : entries) {
            QString name = entry.fileName();
            // Links are tested first because isDir() follows them: a link to a directory is marked
            // "@", not "/".
            if (entry.isSymLink())
                name += QLatin1Char('@');
            else if (entry.isDir())
                name += QLatin1Char('/');
            append(name);
        }
    } else if (line.startsWith(QLatin1String(".pwd"))) {
        append(QDir::currentPath());
    } else if (line.startsWith(QLatin1String(".help"))) {
        append(helpText());
    } else {
        append(QStringLiteral("unrecognized command: %1").arg(line.section(QLatin1Char(' '), 0, 0)));
    }
}

// Sends a file's text to the engine by the same signal as typed programs, but without the syntax
// check of onInput() and without touching the pending entry.
void WindowListener::loadFile(const QString &filename)
{
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly)) {
        append(QStringLiteral("unable to open file: %1").arg(filename));
        return;
    }
    QString text = QString::fromUtf8(file.readAll());
    int lineNumber = 1;
    // A leading "#!" line is not script source, so it is cut off and numbering starts at 2, which
    // keeps reported lines equal to those of the file. A file of only that line becomes an empty
    // program.
    if (text.startsWith(QLatin1String("#!"))) {
        const int end = text.indexOf(QLatin1Char('\n'));
        text = end < 0 ? QString() : text.mid(end + 1);
        lineNumber = 2;
    }
    d->input->setEnabled(false);
    emit l_evaluate(text, filename, lineNumber);
}
