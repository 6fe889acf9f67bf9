# cmake -DICONV=... -DINPUT=... -DOUTPUT=... -P ToUtf16.cmake
# UTF-8 in, UTF-16 with a byte-order mark out (iconv's "UTF-16" writes the mark).
# Written to a temporary file first, so a failed run leaves no half a resource.
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
set(partial ${OUTPUT}.partial)
execute_process(
  COMMAND ${ICONV} -f UTF-8 -t UTF-16 ${INPUT}
  OUTPUT_FILE ${partial}
  RESULT_VARIABLE status
  ERROR_VARIABLE message)
if(NOT status EQUAL 0)
  file(REMOVE ${partial})
  message(FATAL_ERROR "iconv could not convert ${INPUT} (is it UTF-8?): ${message}")
endif()
file(RENAME ${partial} ${OUTPUT})
