/*
 * Owns the current project and swaps it as a whole, so a create or open that fails leaves the one
 * in use alone. The create and open slots fill a new project through replaceProject(), which hands
 * it to setProject() only when the fill succeeded. saveProject() works on the current project in
 * place and reports a failed write by a notice and a signal.
 */
#include "projectholder.h"

#include "base/notice.h"
#include "project.h"
#include "projectfile.h"

#include <QDir>

ProjectHolder::ProjectHolder(QObject *parent) : QObject(parent) {}

bool ProjectHolder::setProject(Project *project)
{
    // Setting the current project again skips the question, but still runs the hook and the
    // signal.
    if (project != m_project && !mayReplaceProject()) {
        delete project;
        return false;
    }
    Project *previous = m_project;
    m_project = project;
    if (project)
        projectInstalled(project);
    emit projectChanged();
    // Deleted last, so that directly connected receivers of projectChanged() can let go of the old
    // project while it still exists.
    if (previous != project)
        delete previous;
    return true;
}

void ProjectHolder::projectInstalled(Project *) {}

bool ProjectHolder::mayReplaceProject() const
{
    return true;
}

// Fills a new project; only a project that was filled replaces the current one.
template <typename Fill>
void ProjectHolder::replaceProject(Fill fill)
{
    // Asked before the fill, so a refused request reads no file; setProject() asks once more.
    if (!mayReplaceProject())
        return;
    auto *project = new Project(this);
    if (fill(project))
        setProject(project);
    else
        delete project;
}

void ProjectHolder::createProject()
{
    replaceProject([](Project *project) { return project->create(); });
}

void ProjectHolder::openProject(const QString &fileName)
{
    replaceProject([&](Project *project) {
        connect(project, &Project::readProgressed, this, &ProjectHolder::openProgressed);
        if (project->open(fileName))
            return true;
        // An empty file name fails without a notice.
        if (!fileName.isEmpty())
            Error() << "Project was not opened (" << QDir::toNativeSeparators(fileName)
                    << "): " << project->errorString();
        return false;
    });
}

void ProjectHolder::openAutosave(const QString &fileName)
{
    replaceProject([&](Project *project) {
        connect(project, &Project::readProgressed, this, &ProjectHolder::openProgressed);
        return project->openAutosave(fileName);
    });
}

bool ProjectHolder::saveProject()
{
    return saveProject(QString());
}

bool ProjectHolder::saveProject(const QString &fileName)
{
    if (!m_project)
        return false;
    const QString target = fileName.isEmpty() ? m_project->fileName() : fileName;
    // Compared before the save, which may change the project's own file name.
    const bool sameFile = target == m_project->fileName();
    const QString shownPath = QDir::toNativeSeparators(target);
    if (isReadOnlyFile(target)) {
        Error() << "Project file is read only (" << shownPath << ")";
        emit saveFailed();
        return false;
    }
    if (!m_project->save(target)) {
        Error() << "Project was not saved (" << shownPath << "): " << m_project->errorString();
        emit saveFailed();
        return false;
    }
    if (!sameFile)
        emit projectChanged();
    return true;
}

void ProjectHolder::autosave(const QString &fileName)
{
    if (m_project)
        m_project->autosave(fileName);
}
