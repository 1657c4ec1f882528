#pragma once

#include <QMainWindow>
#include <QPointer>

class QPrinter;
class QTextDocument;
class QTextEdit;

// Shows one report document read-only and saves it as PDF or prints it.
class ReportWindow : public QMainWindow
{
    Q_OBJECT
public:
    ReportWindow();

    QTextEdit *view() const { return m_view; }

public slots:
    // Empties the document shown so far (its owner keeps the object) and brings the
    // window up with the given one.
    void setReport(QTextDocument *report);
    // Asks for a file name and writes the report there as PDF; a name typed without
    // ".pdf" gets it.
    void saveReport();
    void printReport();
    void saveSettings();
    void restoreSettings();

private:
    void print(QPrinter *printer);

    QTextEdit *m_view;
};
