/*
 * Numbers new object names and moves the count past names already taken.
 */
#include "namecounter.h"

#include <algorithm>
#include <limits>

QString NameCounter::take()
{
    return m_prefix + QString::number(m_next++);
}

void NameCounter::skipPast(const QString &name)
{
    if (!name.startsWith(m_prefix))
        return;
    const QStringRef digits = name.midRef(m_prefix.size());
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return;
    bool ok = false;
    const int number = digits.toInt(&ok);
    // The largest int is left out because number + 1 would overflow. Lower numbers change nothing:
    // with 8 next, 5 leaves 8.
    if (ok && number >= m_next && number < std::numeric_limits<int>::max())
        m_next = number + 1;
}
