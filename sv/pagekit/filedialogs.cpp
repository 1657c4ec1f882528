/*
 * Asks for files to open or save and keeps the folders last used in QSettings. Saving relies on
 * withFilterExtension twice: once to derive the dialog's default suffix and once to mend the name
 * that was chosen. That function gets the extension from the pattern text of the filter.
 */
#include "filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation can return an empty path or a folder that does not exist, so both are
    // tested.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString rememberedFolder(const QString &key, const QString &fallback)
{
    const QString folder = QSettings().value(key).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : fallback;
}

void rememberFolder(const QString &key, const QString &chosenFile)
{
    // Drops the file name: for /plans/floor.png the folder kept is /plans.
    QSettings().setValue(key, QFileInfo(chosenFile).absolutePath());
}

// The patterns of a filter: "Images (*.png *.jpg)" -> "*.png", "*.jpg".
static QStringList filterPatterns(const QString &filter)
{
    // Only the first pair of parentheses is read, so of several filters joined by ";;" the first
    // one counts. Text without parentheses is itself taken as the pattern list.
    const QRegularExpressionMatch inParentheses = QRegularExpression(QStringLiteral("\\(([^)]*)\\)")).match(filter);
    const QString patterns = inParentheses.hasMatch() ? inParentheses.captured(1) : filter;
    return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString withFilterExtension(const QString &path, const QString &filter)
{
    const QStringList patterns = filterPatterns(filter);
    const QString name = QFileInfo(path).fileName();
    if (patterns.isEmpty() || name.isEmpty())
        return path;
    for (const QString &pattern : patterns) {
        // QDir::match ignores case, so plan.PNG already satisfies "*.png".
        if (QDir::match(pattern, name))
            return path;
    }
    // Cuts off the leading "*.", so "*.svProject" gives "svProject".
    const QString extension = patterns.first().mid(2);
    // Patterns such as "*" or "*.*" name no definite extension, and the path stays as it is.
    if (!patterns.first().startsWith(QLatin1String("*.")) || extension.contains(QRegularExpression(QStringLiteral("[*?\\[]"))))
        return path;
    // Appended, not exchanged: plan.txt under "*.svProject" becomes plan.txt.svProject.
    return path + QLatin1Char('.') + extension;
}

QString imageFilters()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    patterns.sort();
    return QStringLiteral("Images (%1);;All Files (*)").arg(patterns.join(QLatin1Char(' ')));
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &start, const QString &filter)
{
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog itself adds the extension to a name without any, and so asks before
    // it replaces that file; a name with another extension is mended below.
    const QString extension = QFileInfo(withFilterExtension(QStringLiteral("x"), filter)).suffix();
    dialog.setDefaultSuffix(extension);
    // Comes round again after a No to the question below, with the same dialog object; cancelling
    // ends the loop with an empty answer.
    while (dialog.exec() == QDialog::Accepted) {
        const QString chosen = dialog.selectedFiles().value(0);
        const QString named = withFilterExtension(chosen, dialog.selectedNameFilter());
        // The dialog has already asked about the name as chosen, so a further question is due only
        // when the added extension leads to another file that exists.
        if (named == chosen || !QFileInfo::exists(named)
            || dialog.testOption(QFileDialog::DontConfirmOverwrite))
            return named;
        const auto answer = QMessageBox::warning(
            &dialog, caption,
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(named).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return named;
    }
    return QString();
}

QString askOpenFileName(QWidget *parent, const QString &caption, const QString &start, const QString &filters)
{
    QFileDialog dialog(parent, caption, start, filters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // value(0) gives an empty string, not an out-of-range access, should the list be empty.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}
