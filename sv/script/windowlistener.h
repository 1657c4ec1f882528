#pragma once

#include <QObject>
#include <QScriptValue>
#include <QStringList>
#include <memory>

class QCompleter;
class QLabel;
class QLineEdit;
class QMainWindow;
class QStringListModel;
class QTextEdit;
class Script;

// The script console "Sitrova Script Console": a transcript, a prompt and an input
// line with a history, and an "Output" pane for what scripts print. Lines are
// collected until they form a complete program, which is handed to the engine
// (queued); its result or its error with the backtrace comes back to the
// transcript. Lines beginning with "." are console commands.
class WindowListener : public QObject
{
    Q_OBJECT
public:
    explicit WindowListener(Script *script);
    ~WindowListener() override;

    // Shows the window and gives the input line the focus.
    void show();

    QMainWindow *window() const;
    QLineEdit *inputLine() const;
    QLabel *prompt() const;
    QTextEdit *transcript() const;
    QTextEdit *output() const;
    // Newest first.
    QStringList history() const;
    QString pendingProgram() const;

    static QString helpText();

signals:
    void l_evaluate(const QString &program, const QString &filename, int lineNumber);

public slots:
    void onResult(const QScriptValue &result);
    void onError(const QScriptValue &result, const QStringList &backtrace);
    void onInput();

private:
    struct Private;
    void runCommand(const QString &line);
    void loadFile(const QString &filename);
    void installPrint();
    void append(const QString &text);

    std::unique_ptr<Private> d;
};
