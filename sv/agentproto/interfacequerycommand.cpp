/*
 * Only hands the parent on; the interface index starts at 1.
 */
#include "interfacequerycommand.h"

InterfaceQueryCommand::InterfaceQueryCommand(QObject *parent)
    : ProtocolCommand(parent)
{
}
