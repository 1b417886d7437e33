# The controller's include check passes the controller's own headers and
# fails on a header of QtWidgets or QtGui and on one of the window, naming
# each.
#
#   cmake -DCHECK=<gui/CheckControllerIncludes.cmake> -DWORK=<folder> -P ControllerIncludeCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
set(dir "${WORK}/controller-include-check")
file(REMOVE_RECURSE "${dir}")
file(WRITE "${dir}/Controller.h" "#pragma once\n#include <string>\n")
file(WRITE "${dir}/Window.h" "#pragma once\n")
file(WRITE "${dir}/Controller.cpp" "#include \"Controller.h\"\n#include <QtCore/QString>\n")

function(run_check)
  execute_process(COMMAND ${CMAKE_COMMAND} -DDIR=${dir} "-DFILES=Controller.h;Controller.cpp" -P ${CHECK}
    RESULT_VARIABLE status ERROR_VARIABLE output)
  set(status ${status} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

run_check()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the controller's own headers are refused:\n${output}")
endif()

file(APPEND "${dir}/Controller.cpp" "#include <QtWidgets/QWidget>\n  #  include <QtGui/QColor>\n#include \"Window.h\"\n")
run_check()
if(status EQUAL 0)
  message(FATAL_ERROR "widget, GUI and window headers pass the check")
endif()
foreach(offence "Controller.cpp includes QtWidgets/QWidget, a header of QtWidgets"
    "Controller.cpp includes QtGui/QColor, a header of QtGui" "Controller.cpp includes Window.h, a header of the window")
  string(FIND "${output}" "${offence}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check does not say '${offence}':\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE "${dir}")
