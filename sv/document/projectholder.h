#pragma once

#include <QObject>
#include <QString>

class Project;

// Holds the current project and replaces it as a whole: new, opened from a file or
// recovered from the autosave copy. The model root builds on it.
class ProjectHolder : public QObject
{
    Q_OBJECT

public:
    explicit ProjectHolder(QObject *parent = nullptr);

    Project *project() const { return m_project; }
    // Makes the project current, announces it and deletes the previous one. Refused
    // while mayReplaceProject() says no: the given project is then deleted (unless it
    // is the current one) and false is returned.
    bool setProject(Project *project);

signals:
    // The project was replaced, or saved under another file name.
    void projectChanged();
    // A save was asked for and did not write the file; the project is unchanged.
    void saveFailed();
    // How far the reading of a project file being opened has come: bytes read of its
    // size, told now and then, and once with both equal when the reading has ended.
    void openProgressed(qint64 done, qint64 total);

public slots:
    void createProject();
    void openProject(const QString &fileName);
    void openAutosave(const QString &fileName);
    // An empty name saves under the project's own file name. False, with an Error
    // notice and saveFailed(), when the file was not written.
    bool saveProject(const QString &fileName);
    bool saveProject();
    // Writes a copy without touching the project's file name or flags; no notice.
    void autosave(const QString &fileName);

protected:
    // Runs when a new project has become current, before projectChanged(): the
    // place to select what the rest of the program works on in it.
    virtual void projectInstalled(Project *project);
    // Asked before the current project is replaced or closed; a refusal tells the
    // user why. Everything is allowed here.
    virtual bool mayReplaceProject() const;

private:
    template <typename Fill>
    void replaceProject(Fill fill);

    Project *m_project = nullptr;
};
