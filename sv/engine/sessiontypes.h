#pragma once

// Registers, as meta-types, the value types that agent and ecosystem sessions send
// across threads in queued signals.
void registerSessionTypes();
