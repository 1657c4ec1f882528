#pragma once

#include <QtTest>
#include <functional>

class QPushButton;
class QWidget;

// Answers the next modal dialog once it is up (polled from the event loop); fails
// the running test when none comes within timeoutMs.
void answerNextDialog(std::function<void(QWidget *dialog)> answer, int timeoutMs = 20000);
// The usual answers: a message box button, a file dialog's chosen file (accepted),
// a file dialog cancelled.
void answerMessageBox(int standardButton, QString *text = nullptr);
void answerFileDialog(const QString &path, QString *startDirectory = nullptr);
void cancelFileDialog();
// The dialog's push button with that text, or none.
QPushButton *pushButtonNamed(QWidget *dialog, const QString &text);
