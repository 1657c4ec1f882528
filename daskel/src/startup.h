// Start-up, the loop and the shut-down of the agent.
#pragma once

// Runs the agent: settings, channels, the loop, the shut-down. Returns when it ends.
void amb_main(int argc, char **argv);
// Ends the agent on a termination signal or after -u; exits the process with 0.
[[noreturn]] void amb_unregister_and_exit(int signal_number);
