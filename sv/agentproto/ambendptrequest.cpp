/*
 * Supplies the endpoint description shared by derived requests, with a binding tag that falls back
 * to host and user when none is given.
 */
#include "ambendptrequest.h"

#include "endptrecord.h"

#include <QDataStream>
#include <QHostInfo>

AmbEndptRequest::AmbEndptRequest(QObject *parent)
    : AmbRequest(parent), m_bindingTag(defaultBindingTag())
{
}

void AmbEndptRequest::setBindingTag(const QString &tag)
{
    m_bindingTag = tag.isEmpty() ? defaultBindingTag() : tag;
}

QString AmbEndptRequest::defaultBindingTag()
{
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = QStringLiteral("nobody");
    return QStringLiteral("%1:%2").arg(QHostInfo::localHostName(), user);
}

void AmbEndptRequest::writeTypeAndPrivateAddresses(QDataStream &out) const
{
    out << quint32(0) << quint32(1);
    EndptRecord::writeAddress(out, EndptAddrPort(m_privateAddress, m_privatePort));
    // Zero-fills the unused address slots, so whatever a derived request writes next starts at the
    // same offset whether or not an address was set.
    EndptRecord::writeZeros(out, (EndptRecord::MaxPrivateAddresses - 1) * EndptRecord::AddressSize);
}
