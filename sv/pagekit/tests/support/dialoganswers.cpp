/*
 * Answers modal dialogs from inside a test. A dialog's exec() blocks its caller, so the answer is
 * registered beforehand and a timer, run by the dialog's own event loop, finds the dialog and
 * calls it. The other answer functions wrap answerNextDialog() for one kind of dialog, and so must
 * also be called before the code that opens it.
 */
#include "dialoganswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

void answerNextDialog(std::function<void(QWidget *)> answer, int timeoutMs)
{
    // On the heap, like the clock, because this function returns before the dialog is up; the
    // lambda frees both.
    auto *poll = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, answer, timeoutMs] {
        QWidget *dialog = QApplication::activeModalWidget();
        // The platform may not have made it active yet: any shown modal dialog will do.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!dialog && qobject_cast<QDialog *>(widget) && widget->isVisible() && widget->isModal())
                dialog = widget;
        }
        if (!dialog) {
            if (clock->elapsed() > timeoutMs) {
                poll->deleteLater();
                delete clock;
                QFAIL("no dialog came up");
            }
            return;
        }
        // Stopped before the answer runs: an answer may enter another event loop, where a further
        // tick would call it again.
        poll->stop();
        poll->deleteLater();
        delete clock;
        answer(dialog);
    });
    poll->start(20);
}

void answerMessageBox(int standardButton, QString *text)
{
    answerNextDialog([standardButton, text](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY2(box, qPrintable(QStringLiteral("not a message box: ") + dialog->metaObject()->className()));
        if (text)
            *text = box->text();
        // The box must have this button, as button() gives null for one it lacks.
        box->button(QMessageBox::StandardButton(standardButton))->click();
    });
}

void answerFileDialog(const QString &path, QString *startDirectory)
{
    answerNextDialog([path, startDirectory](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY2(files, qPrintable(QStringLiteral("not a file dialog: ") + dialog->metaObject()->className()));
        if (startDirectory)
            *startDirectory = files->directory().absolutePath();
        // An existing file is replaced without the extra question.
        files->setOption(QFileDialog::DontConfirmOverwrite);
        // Typed as a person would, a whole path in the file name field.
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY2(name, "the file dialog has no file name field");
        name->setText(QFileInfo(path).absoluteFilePath());
        // accept() is protected in QFileDialog, so it is called by name; queued, it runs once this
        // answer has returned.
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    });
}

void cancelFileDialog()
{
    answerNextDialog([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
}

QPushButton *pushButtonNamed(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}
