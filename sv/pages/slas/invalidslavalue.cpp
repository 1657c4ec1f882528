/*
 * Turns SLA numbers into record text and raises the notice shared by the SLA editors.
 */
#include "invalidslavalue.h"

#include "base/notice.h"

void warnInvalidSlaValue(const QString &noticeId)
{
    StrongWarning(noticeId) << QStringLiteral("The entered value will not allow the SLA to be met. ")
                            << QStringLiteral("Reverting back to previous value.");
}

QString slaText(int value)
{
    return QString::number(value);
}

QString slaText(double value)
{
    // 0.125 stays "0.125", while 1234567.0 becomes "1.23457e+06".
    return QString::number(value, 'g', 6);
}
