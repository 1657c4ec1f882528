// The interface layer of this machine. The agent does not read the machine's interfaces
// yet: its table stays empty, and an enumeration succeeds with no interfaces, so that
// reservations and traffic never depend on it.
#include "../platform.h"
#include "../state.h"

int amb_OS_initInterface()
{
    return 0;
}

void amb_OS_destroyInterface()
{
}

int amb_OS_freeInterfaceTable()
{
    return 1;
}

int amb_OS_enumerateAllInterfaces()
{
    amb_OS_freeInterfaceTable();
    amb_OS_log_error("Total number of interfaces = %d\n", int(amb_num_ifs));
    amb_OS_log_error("Total number of active interfaces = %d\n", int(amb_num_active_ifs));
    return 1;
}

int amb_OS_pollInterfaces()
{
    return 0;
}
