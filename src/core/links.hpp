// The pages the game opens in the system browser. They are settings of the build
// (CANDY_STORE_LINK, CANDY_DEVELOPER_LINK, CANDY_PRIVACY_LINK), compiled in.
#pragma once

namespace links {

const char* store_page();      // the app's own page in the store
const char* developer_page();  // the maker's page of other apps
const char* privacy_policy();

}  // namespace links
