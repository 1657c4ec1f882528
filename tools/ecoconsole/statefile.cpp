/*
 * Collects one stateLine() per model into a QSaveFile, whose commit() also fails after an earlier
 * write error, leaving the old file untouched.
 */
#include "statefile.h"

#include "devicemodel.h"

#include <QSaveFile>

bool writeStateFile(const QString &fileName, const QList<const DeviceModel *> &models)
{
    if (fileName.isEmpty())
        return true;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const DeviceModel *model : models)
        file.write(model->stateLine().toUtf8() + '\n');
    return file.commit();
}
