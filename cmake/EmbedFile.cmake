# Turns files into C++ sources at build time so that scripts, pages and pictures
# ship inside the executable. Each file becomes
#   extern const std::string_view SYMBOL;
# in the given namespace, declared in the generated header.
#
#   lumvo_embed(TARGET name NAMESPACE ns HEADER path/in/include.h
#               FILES SYMBOL1 file1 SYMBOL2 file2 ...)
# creates a static library `name` whose include directory holds HEADER.

set(_LUMVO_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedFileRun.cmake")

function(lumvo_embed)
  cmake_parse_arguments(E "" "TARGET;NAMESPACE;HEADER" "FILES" ${ARGN})
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${E_TARGET}_embed")
  set(header "${out_dir}/include/${E_HEADER}")
  set(sources "")
  set(decls "")
  list(LENGTH E_FILES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET E_FILES ${i} sym)
    list(GET E_FILES ${j} file)
    get_filename_component(file "${file}" ABSOLUTE)
    set(cpp "${out_dir}/${sym}.cpp")
    add_custom_command(
      OUTPUT "${cpp}"
      COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${cpp} -DSYMBOL=${sym}
              -DNAMESPACE=${E_NAMESPACE} -P "${_LUMVO_EMBED_SCRIPT}"
      DEPENDS "${file}" "${_LUMVO_EMBED_SCRIPT}"
      COMMENT "Embedding ${file}"
      VERBATIM)
    list(APPEND sources "${cpp}")
    string(APPEND decls "extern const std::string_view ${sym};\n")
  endforeach()
  file(WRITE "${header}.in"
       "// Generated: files built into the program.\n#pragma once\n#include <string_view>\n"
       "namespace ${E_NAMESPACE} {\n${decls}}\n")
  configure_file("${header}.in" "${header}" COPYONLY)
  add_library(${E_TARGET} STATIC ${sources})
  target_include_directories(${E_TARGET} PUBLIC "${out_dir}/include")
  target_compile_features(${E_TARGET} PUBLIC cxx_std_23)
endfunction()

# Adds a subdirectory when it already holds a CMakeLists.txt (pieces grow in parallel).
macro(lumvo_subdirs)
  foreach(_d ${ARGN})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_d}/CMakeLists.txt")
      add_subdirectory(${_d})
    endif()
  endforeach()
endmacro()
