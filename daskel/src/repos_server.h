// The reservation & relay server role (-y): register, unregister, list, query and relay
// messages, each answered through the entry it arrived on to its source.
#pragma once

#include "control.h"

// Handles 54, 56, 58, 60 and 62 in the server role; 0.
int amb_repos_server_dispatch(const amb_request &r);

int repos_register_endpt(const amb_request &r);
int repos_unregister_endpt(const amb_request &r);
int repos_generate_list_resp(const amb_request &r);
int repos_generate_query_resp(const amb_request &r);
int repos_handle_relay_req(const amb_request &r);
