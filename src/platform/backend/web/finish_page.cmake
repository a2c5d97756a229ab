# Finishes the page in the web build folder once the program is linked:
# - the loading screen's splash art goes into index.html itself (data: addresses), so the
#   first picture a child sees needs no request of its own behind the program's big files;
# - the service worker gets the build's name in its cache: a hash of the files it keeps, so any
#   change to the program, its data or the page makes a new cache.
#   cmake -DWEB_DIR=<web build folder> -DPAGE=<index.html> -DTEMPLATE=<sw.js.in>
#         -DSPLASH=<folder of the splash art> -P finish_page.cmake
file(READ ${PAGE} page)
foreach(art bg logo)
  file(READ ${SPLASH}/${art}.svg svg)
  # What a data: address in a double-quoted attribute cannot hold as it is.
  string(REPLACE "%" "%25" svg "${svg}")
  string(REPLACE "#" "%23" svg "${svg}")
  string(REPLACE "\"" "'" svg "${svg}")
  string(REPLACE "\n" "%0A" svg "${svg}")
  string(REPLACE "src=\"splash-${art}.svg\"" "src=\"data:image/svg+xml,${svg}\"" page "${page}")
endforeach()
file(WRITE ${WEB_DIR}/index.html "${page}")

set(content "")
foreach(f index.html candy.js candy.wasm candy.data manifest.webmanifest)
  file(SHA256 ${WEB_DIR}/${f} h)
  string(APPEND content "${h}")
endforeach()
string(SHA256 build "${content}")
string(SUBSTRING ${build} 0 16 CANDY_BUILD)
configure_file(${TEMPLATE} ${WEB_DIR}/sw.js @ONLY)
