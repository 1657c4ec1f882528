/*
 * Gives AmbStat its value behaviour: a copy starts as a QObject without a parent and takes over
 * the data members alone, and equality compares those same members, not parent or object name. A
 * new member has to be added to both operators.
 */
#include "ambstat.h"

AmbStat::AmbStat(QObject *parent)
    : QObject(parent)
{
}

AmbStat::AmbStat(const AmbStat &other)
    : QObject(nullptr)
{
    *this = other;
}

AmbStat &AmbStat::operator=(const AmbStat &other)
{
    m_capabilities = other.m_capabilities;
    m_appState = other.m_appState;
    m_tcpState = other.m_tcpState;
    m_counters = other.m_counters;
    m_tstmpArray = other.m_tstmpArray;
    return *this;
}

bool AmbStat::operator==(const AmbStat &other) const
{
    return m_capabilities == other.m_capabilities && m_appState == other.m_appState
           && m_tcpState == other.m_tcpState && m_counters == other.m_counters
           && m_tstmpArray == other.m_tstmpArray;
}
