#include "report.h"

Report::Report(QObject *parent) : QObject(parent) {}
