/*
 * Only supplies FlowRequestCommand with a start request; it adds no other behaviour.
 */
#include "startflowcommand.h"

StartFlowCommand::StartFlowCommand(QObject *parent)
    : FlowRequestCommand(new AmbFlowStartRequest, parent)
{
}
