#include "analysis.h"

Analysis::Analysis(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("analysis"));
}
