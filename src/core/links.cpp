/*
 * Hands out the page links set by the build and derives a translated policy's link by swapping the
 * file name at its end.
 */
#include "core/links.hpp"

#include "platform/text/languages.hpp"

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

std::string privacy_policy(const candy::Language& language)
{
    std::string link = CANDY_PRIVACY_LINK;
    const std::string page = "privacy.html";
    // The size test comes first, or the unsigned subtraction would wrap. "x/privacy.html" passes,
    // "x/myprivacy.html" does not.
    const bool ends_so = link.size() >= page.size() &&
                         link.compare(link.size() - page.size(), page.size(), page) == 0 &&
                         (link.size() == page.size() || link[link.size() - page.size() - 1] == '/');
    // English is recognised by address, so a copy of it would not match.
    if (!ends_so || &language == &candy::english()) return link;
    link.replace(link.size() - page.size(), page.size(),
                 std::string("privacy-") + language.code + ".html");
    return link;
}

}  // namespace links
