# Writes the size of every sprite of the art folder into one list, at build time, so that the
# page learns them from one small file instead of opening every SVG as it starts (hundreds of
# file opens through the page's file system held its first frame up). One line a sprite:
#   <collection>/<sprite> <width> <height>
# The size is read as the game reads it: the root tag's width and height, else its viewBox. An
# SVG without a usable size stops the build, naming the file. The native tests check that the
# list agrees with what the game reads from the SVGs themselves.
# With PACK, the SVGs themselves go into that one file too, for the page's painters: a line of
# JSON ({"collection/sprite": [offset, length], ...}, offsets counted after that line), then
# the files one after another. One file for the page's file system to set up at the start,
# not hundreds.
#   cmake -DART=<art folder> -DOUT=<list file> [-DPACK=<pack file>] -P art_sizes.cmake
get_filename_component(ART ${ART} ABSOLUTE)
file(GLOB collections LIST_DIRECTORIES true RELATIVE ${ART} ${ART}/*)
list(SORT collections)
set(lines "")
set(index "")
set(files "")
set(offset 0)
foreach(collection ${collections})
  if(NOT IS_DIRECTORY ${ART}/${collection})
    continue()
  endif()
  file(GLOB sprites RELATIVE ${ART}/${collection} ${ART}/${collection}/*.svg)
  list(SORT sprites)
  foreach(file ${sprites})
    file(READ ${ART}/${collection}/${file} head LIMIT 4096)
    string(REGEX MATCH "<svg[^>]*" tag "${head}")
    set(w "")
    set(h "")
    if(tag MATCHES "[ \t\r\n]width[ \t\r\n]*=[ \t\r\n]*[\"']([0-9.]+)(px)?[\"']")
      set(w ${CMAKE_MATCH_1})
    endif()
    if(tag MATCHES "[ \t\r\n]height[ \t\r\n]*=[ \t\r\n]*[\"']([0-9.]+)(px)?[\"']")
      set(h ${CMAKE_MATCH_1})
    endif()
    if((w STREQUAL "" OR h STREQUAL "") AND
       tag MATCHES "[ \t\r\n]viewBox[ \t\r\n]*=[ \t\r\n]*[\"'][-0-9.]+[ ,]+[-0-9.]+[ ,]+([0-9.]+)[ ,]+([0-9.]+)[\"']")
      if(w STREQUAL "")
        set(w ${CMAKE_MATCH_1})
      endif()
      if(h STREQUAL "")
        set(h ${CMAKE_MATCH_2})
      endif()
    endif()
    if(w STREQUAL "" OR h STREQUAL "")
      message(FATAL_ERROR "${ART}/${collection}/${file}: the SVG has no usable size (no width "
                          "and height and no viewBox in its root tag)")
    endif()
    string(REGEX REPLACE "\\.svg$" "" sprite ${file})
    string(APPEND lines "${collection}/${sprite} ${w} ${h}\n")
    file(SIZE ${ART}/${collection}/${file} length)
    if(NOT index STREQUAL "")
      string(APPEND index ",")
    endif()
    string(APPEND index "\"${collection}/${sprite}\":[${offset},${length}]")
    math(EXPR offset "${offset} + ${length}")
    list(APPEND files ${ART}/${collection}/${file})
  endforeach()
endforeach()
function(write_if_changed out)
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.new)
endfunction()
file(WRITE ${OUT}.new "${lines}")
write_if_changed(${OUT})
if(PACK)
  file(WRITE ${PACK}.new "{${index}}\n")
  foreach(f ${files})
    file(READ ${f} content)
    file(APPEND ${PACK}.new "${content}")
  endforeach()
  write_if_changed(${PACK})
endif()
