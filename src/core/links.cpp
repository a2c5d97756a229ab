/*
 * Turns the build's link settings into functions, so callers such as exit_script need no macros
 * themselves.
 */
#include "core/links.hpp"

#ifndef CANDY_STORE_LINK
#error "the build gives the store link (CANDY_STORE_LINK)"
#endif

namespace links {

const char* store_page()
{
    return CANDY_STORE_LINK;
}
const char* developer_page()
{
    return CANDY_DEVELOPER_LINK;
}
const char* privacy_policy()
{
    return CANDY_PRIVACY_LINK;
}

}  // namespace links
