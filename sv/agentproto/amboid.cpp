/*
 * Copies and compares the three values of an AmbOid; a further field must be added to both the
 * assignment and the comparison.
 */
#include "amboid.h"

AmbOid::AmbOid(QObject *parent)
    : QObject(parent)
{
}

AmbOid::AmbOid(const AmbOid &other)
    : QObject(nullptr)
{
    *this = other;
}

AmbOid &AmbOid::operator=(const AmbOid &other)
{
    m_index = other.m_index;
    m_code = other.m_code;
    m_oid = other.m_oid;
    return *this;
}

bool AmbOid::operator==(const AmbOid &other) const
{
    return m_index == other.m_index && m_code == other.m_code && m_oid == other.m_oid;
}
