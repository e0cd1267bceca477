# Each rule of platform/layering.cmake shown by one include it must stop,
# beside includes it must let through. Each case is a tree of one file,
# scanned by the same script the build runs over the sources:
#   cmake -DLAYERING=platform/layering.cmake -DSCRATCH=DIR -P layering_test.cmake
set(cases
  "panel/leak.cpp|#include \"pulse/simple.h\"|stops"
  "panel/leak.h|#include <pulse/pulseaudio.h>|stops"
  "panel/leak.cpp|#include <xcb/xcb.h>|stops"
  "panel/leak.cpp|#include \"X11/Xlib.h\"|stops"
  "panel/leak.cpp|  #  include <QtWidgets/QWidget>|stops"
  "engine/leak.cpp|#include \"QString\"|stops"
  "startup/leak.cpp|#include <xcb/xproto.h>|stops"
  "platform/system/leak.cpp|#include \"xcb/xcb.h\"|stops"
  "platform/toolkit/leak.cpp|#include \"pulse/simple.h\"|stops"
  "platform/sound/leak.cpp|#include <QObject>|stops"
  "panel/leak.cpp|#include <fftw3.h>|stops"
  "platform/toolkit/leak.cpp|#include \"fftw3.h\"|stops"
  "engine/fine.cpp|#include <fftw3.h>|passes"
  "platform/toolkit/fine.cpp|#include <xcb/xcb.h>|passes"
  "platform/sound/fine.cpp|#include \"pulse/simple.h\"|passes"
  "platform/system/fine.cpp|#include <QCoreApplication>|passes"
  "panel/fine.cpp|#include \"panel/form.h\"|passes"
  "panel/fine.cpp|// #include <pulse/simple.h> is for platform/sound|passes")
set(failed "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  math(EXPR index "${index} + 1")
  set(root "${SCRATCH}/${index}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/${file}" "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${LAYERING}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE said)
  if(expected STREQUAL "stops")
    string(FIND "${said}" "${file}:" named)
    if(result EQUAL 0 OR named EQUAL -1)
      list(APPEND failed "${file}: '${line}' was not stopped with the file's name (${said})")
    endif()
  elseif(NOT result EQUAL 0)
    list(APPEND failed "${file}: '${line}' was stopped (${said})")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
if(failed)
  list(JOIN failed "\n" failed)
  message(FATAL_ERROR "${failed}")
endif()
list(LENGTH cases count)
message(STATUS "${count} cases held")
