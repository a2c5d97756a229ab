# The page in every language, once the program is linked: the words of the page and its
# manifest and privacy page written from po/ (tools/po/page_words.py), a manifest and a
# privacy page a language beside the English ones. index.html takes the words in
# (finish_page.cmake) and puts its own in the language the browser prefers.
#   cmake -DPYTHON=<python3> -DTOOL=<page_words.py> -DPO=<po/> -DWORDS=<page_words.js>
#         -DWEB_DIR=<web build folder> -DPRIVACY=<privacy.txt> -DSTAGE=<a folder of the build>
#         -DPRIVACY_PAGE=<privacy_page.cmake> -DTEMPLATE=<privacy.html.in> -P page_words.cmake
file(MAKE_DIRECTORY ${STAGE})
execute_process(COMMAND ${PYTHON} ${TOOL} ${PO} ${WORDS} ${WEB_DIR}/manifest.webmanifest
                        ${PRIVACY} ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the page's words could not be written (${TOOL})")
endif()
file(GLOB manifests ${STAGE}/manifest-*.webmanifest)
file(COPY ${manifests} DESTINATION ${WEB_DIR})
file(GLOB policies ${STAGE}/privacy-*.txt)
foreach(text ${policies})
  get_filename_component(name ${text} NAME_WE)
  string(REPLACE "privacy-" "" code ${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -DTEXT=${text} -DTEMPLATE=${TEMPLATE}
                          -DOUT=${WEB_DIR}/${name}.html -DLANG=${code}
                          -DWORDS=${STAGE}/page-words.js -P ${PRIVACY_PAGE}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${text}: the privacy page could not be made")
  endif()
endforeach()
