# Which folder may include which system headers. Qt's include paths reach
# only the platform targets, so a Qt header above platform/ already fails to
# compile; libpulse's and the X server's headers live on the compiler's
# default path, so every source is scanned for them, and for Qt's with a
# message that names the file. Includes in <> and in "" count alike.
#
# The scan is a build step that every room's target waits for
# (platform/rooms.cmake includes this file), run again whenever a source
# changes or one is added. `cmake -DROOT=DIR -P
# platform/layering.cmake` scans the tree at DIR.

include_guard(GLOBAL)

function(tonmesh_forbid root folder library pattern owner)
  file(GLOB_RECURSE sources "${root}/${folder}/*.h" "${root}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${pattern})[\">]")
    if(hits)
      file(RELATIVE_PATH name "${root}" "${source}")
      message(FATAL_ERROR "${name}: ${hits}: only ${owner} may include ${library}")
    endif()
  endforeach()
endfunction()

function(tonmesh_check_layering root)
  set(qt "Qt[A-Za-z]*/[^\">]+|Q[A-Za-z]+")
  set(pulse "pulse/[^\">]+")
  set(x "xcb/[^\">]+|X11/[^\">]+")
  foreach(folder engine panel startup platform/system platform/toolkit)
    tonmesh_forbid("${root}" ${folder} libpulse "${pulse}" platform/sound)
  endforeach()
  foreach(folder engine panel startup platform/system platform/sound)
    tonmesh_forbid("${root}" ${folder} "the X server's libraries" "${x}" platform/toolkit)
  endforeach()
  foreach(folder engine panel startup platform/sound)
    tonmesh_forbid("${root}" ${folder} Qt "${qt}" "platform/toolkit and platform/system")
  endforeach()
  # FFTW builds the band-limited waveforms; the rest of the program asks the engine.
  foreach(folder panel startup platform/system platform/toolkit platform/sound)
    tonmesh_forbid("${root}" ${folder} FFTW "fftw3[^\">]*" engine)
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  tonmesh_check_layering("${ROOT}")
  if(STAMP)
    file(TOUCH "${STAMP}")
  endif()
  return()
endif()

file(GLOB_RECURSE tonmesh_layered_sources CONFIGURE_DEPENDS
  "${TONMESH_SOURCE_ROOT}/engine/*.h" "${TONMESH_SOURCE_ROOT}/engine/*.cpp"
  "${TONMESH_SOURCE_ROOT}/panel/*.h" "${TONMESH_SOURCE_ROOT}/panel/*.cpp"
  "${TONMESH_SOURCE_ROOT}/startup/*.h" "${TONMESH_SOURCE_ROOT}/startup/*.cpp"
  "${TONMESH_SOURCE_ROOT}/platform/*.h" "${TONMESH_SOURCE_ROOT}/platform/*.cpp")
set(stamp "${CMAKE_BINARY_DIR}/layering.stamp")
add_custom_command(OUTPUT "${stamp}"
  COMMAND ${CMAKE_COMMAND} -DROOT=${TONMESH_SOURCE_ROOT} -DSTAMP=${stamp} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${tonmesh_layered_sources} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Checking which folder includes which system headers")
add_custom_target(tonmesh_layering DEPENDS "${stamp}")
