/*
 * Turns the text of a fault switch into a Fault and decides which commands it concerns. parse
 * checks and stores the words once; matches then compares them with the commands that arrive, and
 * the caller counts the matching ones through applies.
 */
#include "fault.h"

bool Fault::parse(const QString &text, Fault *fault, QString *error)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 3 || parts.size() > 4) {
        *error = QStringLiteral("a fault is box:kind:command[:milliseconds]: ") + text;
        return false;
    }
    if (parts[0] != QLatin1String("wifi") && parts[0] != QLatin1String("ethernet")) {
        *error = QStringLiteral("the box of a fault is wifi or ethernet: ") + parts[0];
        return false;
    }
    // The order has to follow enum Kind, because the index is cast to it below: "slow" stands at
    // 2, the value of Fault::Slow.
    static const QStringList kinds{QStringLiteral("refuse"), QStringLiteral("drop"), QStringLiteral("slow"),
                                   QStringLiteral("wrongtag"), QStringLiteral("keepopen")};
    const int kind = kinds.indexOf(parts[1]);
    if (kind < 0) {
        *error = QStringLiteral("the kind of a fault is one of ") + kinds.join(QStringLiteral(", ")) +
                 QStringLiteral(": ") + parts[1];
        return false;
    }
    if (parts[2].trimmed().isEmpty()) {
        *error = QStringLiteral("a fault names a command: ") + text;
        return false;
    }
    int milliseconds = 0;
    if (parts.size() == 4) {
        bool ok = false;
        milliseconds = parts[3].toInt(&ok);
        if (!ok || milliseconds < 0) {
            *error = QStringLiteral("the delay of a fault is a number of milliseconds: ") + parts[3];
            return false;
        }
    }
    QString command = parts[2].trimmed();
    int fromOccurrence = 1;
    const int at = command.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        bool ok = false;
        fromOccurrence = command.mid(at + 1).toInt(&ok);
        if (!ok || fromOccurrence < 1) {
            *error = QStringLiteral("the occurrence of a fault is a number above 0: ") + command;
            return false;
        }
        command = command.left(at).trimmed();
    }
    // Filled in only after the checks have passed, so a false result leaves *fault untouched.
    // "wifi:slow:list clients@2:500" arrives here as command "list clients", fromOccurrence 2 and
    // milliseconds 500.
    fault->box = parts[0];
    fault->kind = Kind(kind);
    fault->command = command;
    fault->fromOccurrence = fromOccurrence;
    fault->milliseconds = milliseconds;
    return true;
}

bool Fault::matches(const QString &command, const QStringList &arguments) const
{
    const QStringList words = this->command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words[0] != command)
        return false;
    // A switch for "list" matches whatever is listed, while "list clients" wants that first
    // argument too. Further words are not compared.
    return words.size() < 2 || (!arguments.isEmpty() && arguments[0] == words[1]);
}
