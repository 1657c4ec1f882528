#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class SvUserInterface;

// The project dialogs: New, Open, Save and Save As, and the "Save project
// changes?" question before a project with unsaved changes is replaced or closed.
// It asks, then emits the request the controller passes to the model root.
class ProjectLoader : public QObject
{
    Q_OBJECT
public:
    explicit ProjectLoader(SvUserInterface *parent);
    // Remembers the last folders of the open and save dialogs.
    ~ProjectLoader() override;

    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }
    QString openPath() const { return m_openPath; }
    QString savePath() const { return m_savePath; }

    // Yes saves (false when that fails or is cancelled), No goes on, Cancel stops.
    bool maybeSave();

signals:
    void createProject();
    void openProject(const QString &path);
    void saveProject(const QString &path);

public slots:
    void create();
    void open();
    // False when the save was cancelled or did not write the file.
    bool save();
    bool saveAs();
    // The model root could not carry out the last save request.
    void onSaveFailed();

private:
    bool mayReplaceProject();
    bool requestSave(const QString &path);
    void choseFolderOf(const QString &path);

    QPointer<QWidget> m_dialogParent;
    QString m_openPath;
    QString m_savePath;
    bool m_saveFailed = false;
};
