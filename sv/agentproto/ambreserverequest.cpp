/*
 * Builds the reservation payload and reports the token once the agent accepts. The token and the
 * default binding tag are set when the request is created, so a request sent repeatedly identifies
 * itself the same way unless its tag is changed. The future adds one signal to the command
 * response handling of its base class.
 */
#include "ambreserverequest.h"

#include "ambcontrolwords.h"
#include "base/mt19937.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QHostInfo>

AmbReserveFuture::AmbReserveFuture(QObject *parent)
    : AmbFuture(parent)
{
}

void AmbReserveFuture::onCommandResponse(const AmbMessage &msg, AMB::Error code, qint32 systemError,
                                         const QString &text)
{
    // The token is taken from the answer, and reserved() goes out before the base class handles
    // the response.
    if (code == AMB::Success)
        emit reserved(msg.reserveToken());
    AmbFuture::onCommandResponse(msg, code, systemError, text);
}

AmbReserveRequest::AmbReserveRequest(QObject *parent)
    : AmbRequest(parent),
      m_future(new AmbReserveFuture(this)),
      m_reserveToken(processReserveToken()),
      m_bindingTag(defaultBindingTag())
{
}

quint32 AmbReserveRequest::controlWord() const
{
    return AmbControl::CTL_RSRV_REQ;
}

void AmbReserveRequest::setBindingTag(const QString &tag)
{
    m_bindingTag = tag.isEmpty() ? defaultBindingTag() : tag;
}

QByteArray AmbReserveRequest::toByteArray() const
{
    const QByteArray tag = m_bindingTag.toLatin1();
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    // The field has a fixed width: a tag of 20 characters is followed by 108 zero bytes, a longer
    // one is cut at 128.
    QByteArray tagField = tag.left(TagFieldSize);
    tagField.append(TagFieldSize - tagField.size(), '\0');
    out.writeRawData(tagField.constData(), tagField.size());
    out << quint32(tag.size()) << m_brokerAddress << m_brokerService;
    // The 12 stands for the three 32-bit words just written, which leaves 204 - 128 - 12 = 64 zero
    // bytes.
    const QByteArray reserved(PayloadSize - TagFieldSize - 12, '\0');
    out.writeRawData(reserved.constData(), reserved.size());
    return payload;
}

quint32 AmbReserveRequest::processReserveToken()
{
    static const quint32 token = [] {
        Mt19937 generator;
        generator.seed();
        quint32 value = 0;
        // The bound keeps the loop finite; the token stays 0 if no draw gives another value.
        for (int i = 0; i < 100 && value == 0; ++i)
            value = generator.next();
        return value;
    }();
    return token;
}

QString AmbReserveRequest::defaultBindingTag()
{
    const QString processTag = QStringLiteral("%1:sv").arg(QCoreApplication::applicationPid());
    const QString tag = qEnvironmentVariable("NV_BINDING_TAG");
    if (!tag.isEmpty())
        return QStringLiteral("%1:%2").arg(tag, processTag);
    // USERNAME is the usual variable on Windows, LOGNAME on Unix systems.
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = QStringLiteral("nobody");
    return QStringLiteral("%1:%2:%3").arg(QHostInfo::localHostName(), user, processTag);
}
