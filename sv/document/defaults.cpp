/*
 * Builds the default grid once, at construction, for every later grid() call.
 */
#include "defaults.h"

Defaults::Defaults(QObject *parent) : QObject(parent), m_grid(800, 600, 100, 10)
{
    setObjectName(QStringLiteral("defaults"));
}
