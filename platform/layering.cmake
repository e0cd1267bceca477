# Which folder may include which system headers, checked when the build is
# configured. Qt's include paths reach only the platform targets, so a Qt
# header above platform/ already fails to compile; libpulse's headers live on
# the compiler's default path, so they are checked here, and Qt with them for
# a message that names the file.
function(tonmesh_check_layering)
  set(rules
    "engine|<(Q[A-Za-z]*|pulse/[a-z-]+\\.h)>"
    "panel|<(Q[A-Za-z]*|pulse/[a-z-]+\\.h)>"
    "startup|<(Q[A-Za-z]*|pulse/[a-z-]+\\.h)>"
    "platform/toolkit|<pulse/[a-z-]+\\.h>"
    "platform/system|<pulse/[a-z-]+\\.h>")
  foreach(rule IN LISTS rules)
    string(REPLACE "|<" ";<" parts "${rule}")
    list(GET parts 0 folder)
    list(GET parts 1 forbidden)
    file(GLOB_RECURSE sources "${PROJECT_SOURCE_DIR}/${folder}/*.h" "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*${forbidden}")
      if(hits)
        file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${source}")
        message(FATAL_ERROR "${name}: \"${hits}\": only its platform room may use that library")
      endif()
    endforeach()
  endforeach()
endfunction()
tonmesh_check_layering()
