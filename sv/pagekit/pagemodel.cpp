/*
 * Asks for the model root afresh on each call and passes null on when the root is missing.
 */
#include "pagemodel.h"

#include "document/project.h"

namespace {

// What the model root holds, or none without a root.
template <typename Part, typename Holder>
Part *held(Part *(Holder::*part)() const)
{
    Model *model = Model::instance();
    return model ? (model->*part)() : nullptr;
}

} // namespace

namespace PageModel {

Model *root()
{
    return Model::instance();
}

Project *project()
{
    return held(&Model::project);
}

Config *config()
{
    Project *current = project();
    // A root can exist with no project open, so this pointer needs its own check.
    return current ? current->firstConfig() : nullptr;
}

Survey *survey()
{
    return held(&Model::survey);
}

Analysis *analysis()
{
    return held(&Model::analysis);
}

RepoBridge *repoBridge()
{
    return held(&Model::repoBridge);
}

} // namespace PageModel
