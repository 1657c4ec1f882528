/*
 * Pure helpers that clean up text and build the client and flow names.
 */
#include "econames.h"

#include <QRegularExpression>

QString ecoWordOnly(const QString &text)
{
    static const QRegularExpression nonWord(QStringLiteral("[^A-Za-z0-9_]"));
    QString word = text;
    return word.remove(nonWord);
}

QString ecoUnquoted(const QString &text)
{
    QString plain = text;
    return plain.remove(QLatin1Char('\''));
}

QString ecoClientName(const QString &group, int index)
{
    // The number is padded, not cut: index 7 of "Lab" gives Lab_0007, index 12345 gives Lab_12345.
    return group + QLatin1Char('_') + QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
}

QString ecoFlowSuffix(quint32 number)
{
    return QStringLiteral("___") + QString::number(number);
}

quint32 ecoNextFlowNumber(quint32 number)
{
    // 65535 + 1 is masked to 0, which becomes 1 below.
    const quint32 next = (number + 1) & 0xFFFFu;
    return next == 0 ? 1 : next;
}
