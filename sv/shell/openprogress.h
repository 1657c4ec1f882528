#pragma once

#include <QObject>
#include <QPointer>

class ProjectHolder;
class QProgressDialog;
class QWidget;

// While a large project file is read, the window goes on painting and a dialog shows
// how far the reading has come; nothing else can be done meanwhile. Lives as long as
// the window that is the dialog's parent.
class OpenProgress : public QObject
{
    Q_OBJECT

public:
    OpenProgress(ProjectHolder *holder, QWidget *window);
    ~OpenProgress() override;

private:
    void progressed(qint64 done, qint64 total);
    void finish();

    QWidget *m_window;
    QPointer<QProgressDialog> m_dialog;
};
