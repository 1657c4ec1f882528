/*
 * Guards the current project and turns the user's choices into signals. create() and open() first
 * pass mayReplaceProject(), which asks only about unsaved changes and may go through maybeSave()
 * to save(). Both ways of saving end in requestSave(), which learns of a failure through
 * onSaveFailed(). The two folders are read from the settings at the start, changed with each
 * chosen file and written back at the end.
 */
#include "projectloader.h"

#include "app/model.h"
#include "document/project.h"
#include "pagekit/filedialogs.h"
#include "svuserinterface.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

static const char projectFilter[] = "Sitrova Projects (*.svProject)";

ProjectLoader::ProjectLoader(SvUserInterface *parent) : QObject(parent)
{
    const QString fallback = parent->defaultDirectory();
    m_openPath = rememberedFolder(QStringLiteral("ProjectLoader/openPath"), fallback);
    m_savePath = rememberedFolder(QStringLiteral("ProjectLoader/savePath"), fallback);
}

ProjectLoader::~ProjectLoader()
{
    QSettings settings;
    settings.setValue(QStringLiteral("ProjectLoader/openPath"), m_openPath);
    settings.setValue(QStringLiteral("ProjectLoader/savePath"), m_savePath);
}

bool ProjectLoader::maybeSave()
{
    const auto answer = QMessageBox::question(nullptr, QStringLiteral("Sitrova"),
                                              QStringLiteral("Save project changes?"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return save();
    // Closing the box counts as Cancel and gives false too.
    return answer == QMessageBox::No;
}

bool ProjectLoader::mayReplaceProject()
{
    Project *project = Model::instance()->project();
    return !project || !project->isUnsaved() || maybeSave();
}

void ProjectLoader::create()
{
    if (mayReplaceProject())
        emit createProject();
}

void ProjectLoader::open()
{
    if (!mayReplaceProject())
        return;
    const QString path =
        askOpenFileName(m_dialogParent, QStringLiteral("Open Project"), m_openPath, QString::fromLatin1(projectFilter));
    if (path.isEmpty())
        return;
    // Noted before the request, so the folder is remembered even if the project then fails to
    // open.
    choseFolderOf(path);
    emit openProject(path);
}

bool ProjectLoader::save()
{
    Project *project = Model::instance()->project();
    if (!project)
        return false;
    if (project->isNew())
        return saveAs();
    return requestSave(QString());
}

bool ProjectLoader::saveAs()
{
    Project *project = Model::instance()->project();
    if (!project)
        return false;
    // A project never written to a file ("New Project", or recovered) has no name yet.
    const QFileInfo current(project->isNew() ? QString() : project->fileName());
    // For "/work/a.svProject" the dialog starts at that file. A bare "a.svProject" has the path
    // ".", so it is offered inside m_savePath; a project without a name starts at m_savePath
    // itself.
    QString folder = current.path();
    if (current.filePath().isEmpty() || folder.isEmpty() || folder == QLatin1String("."))
        folder = m_savePath;
    const QString start = current.fileName().isEmpty() ? folder : QDir(folder).filePath(current.fileName());
    const QString path =
        askSaveFileName(m_dialogParent, QStringLiteral("Save Project"), start, QString::fromLatin1(projectFilter));
    if (path.isEmpty())
        return false;
    choseFolderOf(path);
    return requestSave(path);
}

void ProjectLoader::choseFolderOf(const QString &path)
{
    // Projects are opened where they were last saved, and saved where they were opened.
    m_openPath = m_savePath = QFileInfo(path).path();
}

bool ProjectLoader::requestSave(const QString &path)
{
    // Cleared first, or an earlier failure would count against this save. The flag is read right
    // after the emit, so onSaveFailed() has to be called while the signal is being handled;
    // through a queued connection a failed save would look done.
    m_saveFailed = false;
    emit saveProject(path);
    return !m_saveFailed;
}

void ProjectLoader::onSaveFailed()
{
    m_saveFailed = true;
}
