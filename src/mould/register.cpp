/*
 * Registers the mould stage's single component type with the caller's registry.
 */
#include "mould/register.hpp"

#include "mould/mould_stage.hpp"

void register_mould_components(candy::ComponentRegistry& r)
{
    r.add<MouldStage>();
}
