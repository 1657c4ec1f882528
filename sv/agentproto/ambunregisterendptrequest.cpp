/*
 * Writes the sign-off payload in a fixed field order; the inherited helper adds the type and
 * private addresses, EndptRecord the padded name, public address and trailing zeros.
 */
#include "ambunregisterendptrequest.h"

#include "ambcontrolwords.h"
#include "endptrecord.h"

#include <QDataStream>

AmbUnRegisterEndptRequest::AmbUnRegisterEndptRequest(QObject *parent)
    : AmbEndptRequest(parent)
{
}

quint32 AmbUnRegisterEndptRequest::controlWord() const
{
    return AmbControl::CTL_REPOS_UNREG_REQ;
}

QByteArray AmbUnRegisterEndptRequest::toByteArray() const
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // Set before the first field, since the EndptRecord helpers write integers in whatever order
    // the stream has.
    out.setByteOrder(QDataStream::BigEndian);
    EndptRecord::writeName(out, bindingTag());
    out << m_reposId;
    writeTypeAndPrivateAddresses(out);
    EndptRecord::writeAddress(out, EndptAddrPort(m_publicAddress, m_publicPort));
    EndptRecord::writeZeros(out, EndptRecord::ReservedSize);
    return payload;
}
