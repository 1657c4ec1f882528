// Reservation & relay server messages: payload layouts, the 24-byte endpoint address record
// (endpt_addr), the 356-byte endpoint record (endpt_record), the table form of an address
// (ba_addr) and the relay answer that both roles send.
#pragma once

#include "wire.h"

#include <cstdint>
#include <sys/socket.h>

constexpr int REPOS_NAME_LEN = 128;        // name field; the name itself is at most 127 bytes
constexpr int REPOS_ADDR_BYTES = 16;
constexpr int REPOS_MAX_PRIVATE = 8;
constexpr int REPOS_MAX_ID = 1000;         // ids are 1 to 999
constexpr int REPOS_TRAILING_ZERO = 60;

// endpt_addr: length, 16 address bytes, port.
constexpr int ENDPT_ADDR_LEN = 24;
// endpt_record offsets.
constexpr int ENDPT_REC_ID = 128;
constexpr int ENDPT_REC_TYPE = 132;
constexpr int ENDPT_REC_COUNT = 136;
constexpr int ENDPT_REC_PRIVATE = 140;
constexpr int ENDPT_REC_PUBLIC = 332;
constexpr int ENDPT_RECORD_LEN = 356;

// Register request 56: name, type, count, 8 private records, 60 zero bytes.
constexpr int REG_REQ_TYPE = 128;
constexpr int REG_REQ_COUNT = 132;
constexpr int REG_REQ_PRIVATE = 136;
constexpr int REG_REQ_PAYLOAD = 388;
// Register, unregister and query answers and the unregister request: a record and 60 zero bytes.
constexpr int RECORD_MSG_PAYLOAD = ENDPT_RECORD_LEN + REPOS_TRAILING_ZERO;  // 416
// List request 58 and its answer 59.
constexpr int LIST_REQ_PAYLOAD = 68;
constexpr int LIST_RESP_RECORDS = 3;
constexpr int LIST_RESP_PAYLOAD = 1136;
// Query request 60: the server reads a name and one address record.
constexpr int QUERY_REQ_READ = REPOS_NAME_LEN + ENDPT_ADDR_LEN;  // 152
// Relay message 62: destination id, source id, inner length, inner datagram.
constexpr int RELAY_HDR_WORDS = 12;
constexpr int RELAY_MSG_LEN = 1460;                                          // as agents send and the server forwards
constexpr int RELAY_MSG_PAYLOAD = RELAY_MSG_LEN - AMB_HDR_LEN - AMB_TRAILER_LEN;  // 1404
constexpr int RELAY_INNER_MAX = RELAY_MSG_PAYLOAD - RELAY_HDR_WORDS;         // 1392
// Relay answer 63, laid out like the command response.
constexpr int RELAY_RESP_LEN = 260;

constexpr uint32_t REPOS_SERVER_VERSION = 0x03000000;  // the server's version field
constexpr int32_t REPOS_ERR_REGISTER = -850;
constexpr int32_t REPOS_ERR_RELAY = -851;

// The table form of an address (kind 1 IPv4, 2 IPv6, 0 empty). The port is kept in host order.
struct ba_addr {
    uint16_t kind;
    uint16_t length;
    uint8_t addr[REPOS_ADDR_BYTES];
    uint16_t port;
};

// Bucket key: address bytes 12-15 (IPv6) or 0-3, little-endian, masked to 10 bits.
uint32_t ba_key(const ba_addr &a);
// Same length, same first length bytes, same port; the kind is not compared.
bool ba_equal(const ba_addr &a, const ba_addr &b);
// IPv4 socket address to table form; another family logs and gives the empty address.
void convert_sa2ba(const sockaddr_storage &sa, ba_addr &ba);
// Table form to an IPv4 socket address; 0, or -1 after a log line for another kind.
int convert_ba2sa(const ba_addr &ba, sockaddr_storage &sa);

// Writes an endpt_addr: the length word, that many address bytes, the port.
void put_endpt_addr(uint8_t *p, const ba_addr &a);
void put_endpt_addr(uint8_t *p, uint32_t length, const uint8_t *bytes, uint32_t port);

// Copies a name field into a 128-byte buffer: at most 127 bytes, always terminated.
void repos_copy_name(char *dest, const uint8_t *field);

// Header of a message built by this agent; answers are then finished with amb_finish_answer.
// The token and the version field are written as given.
void repos_build_header(uint8_t *buf, uint32_t payload_len, uint32_t tn, uint32_t cw, uint32_t token,
                        uint32_t version);

// Relay answer 63 through the entry to dest (the entry's peer when dest is null); the
// transaction number is that of the last message received. The send's result.
int amb_send_relay_resp(int index, int32_t status, const sockaddr_storage *dest, uint32_t version,
                        uint32_t token);
// Sends through the entry's send-to-peer operation; -1 when the entry has none.
int repos_send(int index, const uint8_t *buf, int length, const sockaddr_storage *dest);
// Counts a message this agent built and sent as a control packet.
void repos_count_sent(int length);
