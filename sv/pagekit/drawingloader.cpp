#include "drawingloader.h"

#include "filedialogs.h"
#include "pagecontroller.h"
#include "svapplication.h"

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
    const QString path = askOpenFileName(nullptr, QStringLiteral("Open Image"), m_openPath, imageFilters());
    if (path.isEmpty())
        return;
    m_openPath = path;
    emit pathSelected(path);
}
