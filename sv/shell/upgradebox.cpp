/*
 * Builds a message box titled with the application's name and blocks until the user closes it.
 */
#include "upgradebox.h"

#include <QCoreApplication>
#include <QMessageBox>

void showUpgradeDescription(const QString &description)
{
    QMessageBox box;
    box.setTextFormat(Qt::RichText);
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(description);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
