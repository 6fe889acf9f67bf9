# Writes SITE/sw.js from TEMPLATE: @FILES@ becomes the page's files (relative
# to SITE, as a JavaScript array), @VERSION@ a digest of their contents.
set(list "")
set(contents "")
foreach(file ${FILES})
  file(RELATIVE_PATH name ${SITE} ${file})
  string(APPEND list "  './${name}',\n")
  file(SHA256 ${file} digest)
  string(APPEND contents "${name} ${digest}\n")
endforeach()
string(SHA256 VERSION "${contents}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
set(FILES "[\n  './',\n${list}]")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
