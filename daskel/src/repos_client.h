// The client role (-z, -u): registration with the reservation & relay server, its renewal,
// the register answer and the sign-off.
#pragma once

#include "control.h"

#include <cstdint>
#include <sys/socket.h>

constexpr uint64_t REPOS_RENEW_US = 45000000;
constexpr int REPOS_HOST_NAME_LEN = 128;

extern sockaddr_storage amb_repos_addr;              // the server, resolved at start-up
extern char amb_host_name[REPOS_HOST_NAME_LEN];      // the registered name, terminated
extern uint32_t amb_repos_own_id;                    // id of the last register answer, 0 before
extern uint32_t amb_repos_pub_len;                   // public address of the last register answer
extern uint8_t amb_repos_pub_addr[16];
extern uint32_t amb_repos_pub_port;
extern bool amb_repos_register_pending;
extern uint64_t amb_repos_renew_us;                  // time between registrations

// A server is set and this agent is not the server.
bool amb_repos_is_client();
void amb_repos_reset_client();
// Sends a registration when this agent is a client; re-arms the renewal.
void register_endpt();
int amb_send_register_req(int index);
int amb_send_unregister_req(int index);
// The sign-off when this agent is a client.
void unregister_endpt();
// Arms the renewal again after a reservation or release dropped every timer (clients only).
void amb_repos_rearm_timer();
void amb_repos_timer_expired(uint32_t key);
