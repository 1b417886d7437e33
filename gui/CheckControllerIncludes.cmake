# Fails when a file of the controller includes a header of QtWidgets or
# QtGui, or a header of the window (a header of this folder that is not
# the controller's own). Qt's include root is on the controller's path, so
# the compiler alone would take <QtWidgets/QWidget>.
#
#   cmake -DDIR=<folder> -DFILES=<the controller's files> -P CheckControllerIncludes.cmake
cmake_minimum_required(VERSION 3.25)
set(offences "")
foreach(file IN LISTS FILES)
  file(STRINGS "${DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" name "${line}")
    if(name MATCHES "^(QtWidgets|QtGui)(/|$)")
      string(APPEND offences "\n  ${file} includes ${name}, a header of ${CMAKE_MATCH_1}")
    elseif(EXISTS "${DIR}/${name}" AND NOT name IN_LIST FILES)
      string(APPEND offences "\n  ${file} includes ${name}, a header of the window")
    endif()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "The controller knows no widget, but:${offences}")
endif()
