#pragma once

#include "app/model.h"

#include <QObject>

class Analysis;
class Config;
class Project;
class RepoBridge;
class Survey;

// How the pages reach the program's model. Each answer is null when there is nothing
// to reach: no model root (a page built on its own) or no project open. A caller
// checks the one pointer it uses and leaves its work undone without it.
namespace PageModel {

// The root itself, for the services the pages seldom use (the agent launcher).
Model *root();
Project *project();
// The current project's first configuration: the one the pages show and edit.
Config *config();
Survey *survey();
Analysis *analysis();
RepoBridge *repoBridge();

// Calls the receiver's slot each time another project becomes current.
template <typename Receiver, typename Slot>
void connectProjectChanged(const Receiver *receiver, Slot slot)
{
    if (Model *model = root())
        QObject::connect(model, &Model::projectChanged, receiver, slot);
}

} // namespace PageModel
