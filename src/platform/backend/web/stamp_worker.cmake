# Writes the service worker with the build's name in its cache: a hash of the files it keeps,
# so that any change to the program, its data or the page makes a new cache.
#   cmake -DWEB_DIR=<web build folder> -DTEMPLATE=<sw.js.in> -P stamp_worker.cmake
set(content "")
foreach(f index.html candy.js candy.wasm candy.data manifest.webmanifest splash-bg.svg splash-logo.svg)
  file(SHA256 ${WEB_DIR}/${f} h)
  string(APPEND content "${h}")
endforeach()
string(SHA256 build "${content}")
string(SUBSTRING ${build} 0 16 CANDY_BUILD)
configure_file(${TEMPLATE} ${WEB_DIR}/sw.js @ONLY)
