# Finishes the page in the web build folder once the program is linked:
# - the loading screen's splash art goes into index.html itself (data: addresses), so the
#   first picture a child sees needs no request of its own behind the program's big files;
# - the service worker gets the files it keeps, each with its SHA-256 (the page, the privacy
#   page, the program, its data, the manifest and every icon and screenshot the manifest names),
#   and the build's name for its cache: a hash of those, so any change to one of them makes a
#   new cache.
# - the page's words in every language (page_words.cmake) go into index.html too, so it is in
#   the browser's language from its first picture;
#   cmake -DWEB_DIR=<web build folder> -DPAGE=<index.html> -DTEMPLATE=<sw.js.in>
#         -DSPLASH=<folder of the splash art> [-DWORDS=<page-words.js>] -P finish_page.cmake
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
if(WORDS)
  file(READ ${WORDS} words)
  string(REPLACE "/* the page's words */" "${words}" page "${page}")
endif()
file(WRITE ${WEB_DIR}/index.html "${page}")

set(kept index.html privacy.html candy.js candy.wasm candy.data manifest.webmanifest)
# Each language's manifest and privacy page (page_words.cmake).
file(GLOB translated RELATIVE ${WEB_DIR} ${WEB_DIR}/manifest-*.webmanifest ${WEB_DIR}/privacy-*.html)
list(SORT translated)
list(APPEND kept ${translated})
file(READ ${WEB_DIR}/manifest.webmanifest manifest)
foreach(list icons screenshots)
  string(JSON n ERROR_VARIABLE missing LENGTH "${manifest}" ${list})
  if(NOT missing AND n GREATER 0)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      string(JSON src GET "${manifest}" ${list} ${i} src)
      list(APPEND kept ${src})
    endforeach()
  endif()
endforeach()
list(REMOVE_DUPLICATES kept)
set(content "")
set(entries "")
foreach(f ${kept})
  if(NOT EXISTS ${WEB_DIR}/${f})
    message(FATAL_ERROR "${WEB_DIR}/${f}: named by the manifest for the service worker to keep, "
                        "but the build has no such file")
  endif()
  file(SHA256 ${WEB_DIR}/${f} h)
  string(APPEND content "${h}")
  list(APPEND entries "    '${f}': '${h}'")
endforeach()
string(JOIN ",\n" CANDY_FILES ${entries})
string(SHA256 build "${content}")
string(SUBSTRING ${build} 0 16 CANDY_BUILD)
configure_file(${TEMPLATE} ${WEB_DIR}/sw.js @ONLY)
