/*
 * Asks for one interface and turns the answer into an AmbClient. The reader only moves forward, so
 * the calls in decodeClient() must keep the order of the fields in the payload.
 */
#include "ambclientrequest.h"

#include "ambassociationfields.h"
#include "ambcontrolwords.h"
#include "endptaddrport.h"

static constexpr int NameFieldSize = 128;

AmbClientFuture::AmbClientFuture(QObject *parent)
    : AmbFuture(parent)
{
    static const int registered = qRegisterMetaType<AmbClient>("AmbClient");
    Q_UNUSED(registered)
}

AmbClient AmbClientFuture::decodeClient(const AmbMessage &msg)
{
    AmbPayloadReader reader(msg.payload());
    AmbClient client;
    client.setIndex(reader.word());
    client.setType(AmbInterfaceNames::type(reader.word()));
    client.setCapabilities(AmbInterfaceNames::capabilities(reader.word()));
    client.setMacAddress(AmbAssociationFields::readPaddedAddress(reader));
    client.setLinkSpeed(reader.word());
    client.setName(reader.fixedText(NameFieldSize));
    AmbAssociationFields::read(reader, client);
    // The addresses are read from the reader's own stream, so its position moves along; the port
    // of each is dropped.
    client.setIpAddress(EndptAddrPort::read(reader.stream()).address());
    client.setDhcpServer(EndptAddrPort::read(reader.stream()).address());
    client.setGateway(EndptAddrPort::read(reader.stream()).address());
    client.setDnsServer(EndptAddrPort::read(reader.stream()).address());
    // One word serves both kinds of interface; the type read earlier decides how it is understood.
    const quint32 linkState = reader.word();
    if (client.type() == AmbClient::Wireless)
        client.setWlanL2Status(AmbInterfaceNames::wlanL2Status(linkState));
    else
        client.setEnetL2Status(AmbInterfaceNames::enetL2Status(linkState));
    client.setL3Status(AmbInterfaceNames::l3Status(reader.word()));
    return client;
}

void AmbClientFuture::doDecodeMessage(const AmbMessage &msg)
{
    // Emitted before setComplete(), so directly connected receivers have the record by the time
    // the request counts as complete.
    emit decoded(decodeClient(msg));
    setComplete();
}

AmbClientRequest::AmbClientRequest(QObject *parent)
    : AmbIndexRequest(parent), m_future(new AmbClientFuture(this))
{
}

quint32 AmbClientRequest::controlWord() const
{
    return AmbControl::CTL_IF_INFO_REQ;
}
