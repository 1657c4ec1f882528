// The repository entry at start-up and shut-down, and the server address of a client.
#pragma once

#include <cstdint>

// Opens the repository entry for the server or client role: 0, or -1 after its message.
int amb_repos_open_channel(uint32_t bind_addr);
void amb_repos_close_channel();
// Resolves the server text into amb_repos_addr; 0, or -1 on failure.
int getreposaddr(uint32_t bind_addr);
// Test seams, read once at start: DASKEL_REPOS_PORT (repository port), DASKEL_REPOS_RENEW_MS
// (time between registrations), DASKEL_REPOS_EXPIRY_MS (lifetime of a server entry).
void amb_repos_read_test_seams();
