/*
 * Requests the recent state changes of a single interface and turns the answer into a value
 * record. The request adds only its control word and its future; the index payload comes from the
 * base class. An answer other than a command response ends in doDecodeMessage, which emits the
 * record before completing, so a directly connected listener has it when completed fires.
 */
#include "ambclientstaterequest.h"

#include "ambassociationfields.h"
#include "ambcontrolwords.h"
#include "endptaddrport.h"

AmbClientStateFuture::AmbClientStateFuture(QObject *parent)
    : AmbFuture(parent)
{
    static const int registered = qRegisterMetaType<AmbClientState>("AmbClientState");
    Q_UNUSED(registered)
}

AmbClientState AmbClientStateFuture::decodeClientState(const AmbMessage &msg)
{
    AmbPayloadReader reader(msg.payload());
    AmbClientState state;
    state.setIndex(reader.word());
    state.setType(AmbInterfaceNames::type(reader.word()));

    // The agent leaves empty slots zero, so a link state of 0 ends the list.
    IfChangeValues changes;
    quint32 linkState = reader.word();
    // When all slots are filled no zero need follow, so the count also ends the loop; the word
    // already read is dropped.
    while (linkState != 0 && changes.size() < AmbClientState::MaxChanges) {
        IfChange change;
        // The same word has a different meaning per interface type, so the type must be decoded
        // before the list.
        if (state.type() == AmbClient::Wireless)
            change.setWlanL2Status(AmbInterfaceNames::wlanL2Status(linkState));
        else
            change.setEnetL2Status(AmbInterfaceNames::enetL2Status(linkState));
        change.setL3Status(AmbInterfaceNames::l3Status(reader.word()));
        change.setLinkSpeed(reader.word());
        AmbAssociationFields::read(reader, change);
        quint64 timestamp = 0;
        reader.stream() >> timestamp;
        change.setTimestamp(timestamp);
        change.setIpAddress(EndptAddrPort::read(reader.stream()).address());
        // Keeps the stream aligned: the next word must be the following entry's link state.
        reader.skip(16);
        changes << change;
        linkState = reader.word();
    }
    state.setIfChangeValues(changes);
    return state;
}

void AmbClientStateFuture::doDecodeMessage(const AmbMessage &msg)
{
    emit decoded(decodeClientState(msg));
    setComplete();
}

AmbClientStateRequest::AmbClientStateRequest(QObject *parent)
    : AmbIndexRequest(parent), m_future(new AmbClientStateFuture(this))
{
}

quint32 AmbClientStateRequest::controlWord() const
{
    return AmbControl::CTL_IF_CHANGE_INFO_REQ;
}
