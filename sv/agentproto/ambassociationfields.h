#pragma once

#include "ambinterfacenames.h"
#include "ambpayloadreader.h"
#include "sixoctetaddress.h"

// The stretches that the interface-info and interface-change answers share.
namespace AmbAssociationFields {

constexpr int SsidFieldSize = 32;

// Six octets of a MAC address or BSSID followed by two padding bytes.
inline QString readPaddedAddress(AmbPayloadReader &reader)
{
    SixOctetAddress address;
    address.setBytes(reader.bytes(SixOctetAddress::Size));
    reader.skip(2);
    return address.toString();
}

// BSSID, SSID, RSSI, noise, PHY types, authentication and cipher, then 32
// reserved bytes, into an AmbClient or an IfChange.
template <typename Record>
void read(AmbPayloadReader &reader, Record &record)
{
    record.setBssid(readPaddedAddress(reader));
    record.setSsid(reader.fixedText(SsidFieldSize));
    record.setRssi(reader.signedWord());
    record.setNoise(reader.signedWord());
    record.setPhyTypes(AmbInterfaceNames::phyTypes(reader.word()));
    record.setDot11AuthAlgo(AmbInterfaceNames::authAlgo(reader.word()));
    record.setDot11CipherAlgo(AmbInterfaceNames::cipherAlgo(reader.word()));
    reader.skip(32);
}

} // namespace AmbAssociationFields
