# Installs the "desktop" component into PREFIX and checks the launcher entry and
# the hicolor icons that a desktop needs to show the program.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component desktop --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}):\n${out}\n${err}")
endif()

set(entry "${PREFIX}/share/applications/lumvo-vantle.desktop")
if(NOT EXISTS "${entry}")
  message(FATAL_ERROR "missing ${entry}")
endif()
file(STRINGS "${entry}" lines ENCODING UTF-8)
set(icon_name "")
foreach(want "Name=Vantle" "Name[fa]=${TITLE_FA}" "Exec=lumvo-vantle %U" "Categories=Network;")
  list(FIND lines "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${entry} lacks the line \"${want}\"")
  endif()
endforeach()
foreach(line IN LISTS lines)
  if(line MATCHES "^Icon=(.+)$")
    set(icon_name "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(icon_name STREQUAL "")
  message(FATAL_ERROR "${entry} names no icon")
endif()

# The entry's icon name must resolve in every installed hicolor size.
foreach(size 32x32 128x128 256x256 512x512)
  set(icon "${PREFIX}/share/icons/hicolor/${size}/apps/${icon_name}.png")
  if(NOT EXISTS "${icon}")
    message(FATAL_ERROR "missing ${icon}")
  endif()
  # A PNG's IHDR holds its width at bytes 16..19: it must match the folder.
  file(READ "${icon}" ihdr OFFSET 16 LIMIT 4 HEX)
  math(EXPR width "0x${ihdr}")
  string(REGEX REPLACE "x.*" "" want_width "${size}")
  if(NOT width EQUAL want_width)
    message(FATAL_ERROR "${icon} is ${width} pixels wide, its folder says ${want_width}")
  endif()
endforeach()

if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${entry}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${out}${err}")
  endif()
endif()
