#pragma once

// Registers the value types that cross between the worker thread and the GUI thread
// as meta-types, under these names and in this order.
void registerCrossThreadTypes();
