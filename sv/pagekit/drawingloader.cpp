#include "drawingloader.h"

#include "filedialogs.h"
#include "pagecontroller.h"
#include "svapplication.h"

#include <QFileInfo>
#include <QSettings>

static const char openPathKey[] = "DrawingLoader/openPath";

DrawingLoader::DrawingLoader(QObject *parent) : QObject(parent)
{
    QString fallback;
    if (PageController *ui = SvApplication::controller())
        fallback = ui->defaultDirectory();
    m_openPath = QSettings().value(QLatin1String(openPathKey), fallback).toString();
}

DrawingLoader::~DrawingLoader()
{
    QSettings().setValue(QLatin1String(openPathKey), m_openPath);
}

void DrawingLoader::exec()
{
    // The folder of the last drawing: the dialog would preselect that file itself, and
    // its listing, loaded after a name is typed, could put it back in the name field.
    const QFileInfo last(m_openPath);
    const QString start = last.isFile() ? last.absolutePath() : m_openPath;
    const QString path = askOpenFileName(nullptr, QStringLiteral("Open Image"), start, imageFilters());
    if (path.isEmpty())
        return;
    m_openPath = path;
    emit pathSelected(path);
}
