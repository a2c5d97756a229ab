/*
 * Enters mouldscript in the component registry the caller passes in.
 */
#include "mould/register.hpp"

#include "mould/mouldscript.hpp"

void register_mould_components(candy::ComponentRegistry& r)
{
    r.add<mouldscript>();
}
