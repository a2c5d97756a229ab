// The pages the game opens in the system browser. They are settings of the build
// (CANDY_STORE_LINK, CANDY_DEVELOPER_LINK, CANDY_PRIVACY_LINK), compiled in.
#pragma once

#include <string>

namespace candy {
struct Language;
}

namespace links {

const char* store_page();      // the app's own page in the store
const char* developer_page();  // the maker's page of other apps
const char* privacy_policy();
// The policy in that language: beside privacy.html the web version has a privacy-CODE.html a
// language (the same policy, translated); a link of another form stays as it is.
std::string privacy_policy(const candy::Language& language);

}  // namespace links
