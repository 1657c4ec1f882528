#pragma once

#include "document/project.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

class HeatVorn;
class QPainter;
class QPrinter;
class QTextDocument;

// The assessment report generator; a child of the model root. Every document it
// generates is its child until the caller deletes it.
class Report : public QObject
{
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);

    // The project whose first configuration fills the assessment information.
    void setProject(Project *project) { m_project = project; }

    // Lays the document out on the printer's pages with the logo, the footer and the
    // tested-by picture; the document itself is left as it was.
    static void print(QPrinter *printer, QTextDocument *document);
    static void printPage(int page, int pageCount, QPainter *painter, QTextDocument *document, const QRectF &body);

signals:
    // While a report is written: how far it has come, in steps of the steps it is expected
    // to take. Sent at most every 50 ms within a table, between steps and between the
    // longer parts of a step, never while a map is painted or a layer is held, so a
    // receiver may let the window process its events here; the assessment may gain
    // cycles then, which the report leaves for the next one.
    void progressed(int done, int total);

public slots:
    QTextDocument *generate(HeatVorn *heatVorn, bool fullReport);
    QTextDocument *generate(HeatVorn *heatVorn);

private:
    QPointer<Project> m_project;
};
