# Which folder may include which of our rooms' headers (platform/layering.cmake
# keeps the system headers apart). No target sees the source tree's root: each
# is given an include folder in the build tree holding only a link to its own
# room, and passes it on to whoever links the target, so a file sees the headers of
# its own room and of the rooms its target links, and a wrong include fails to
# compile with the name of the header. engine/ links nothing of ours; the
# platform rooms link engine/ and each other; panel/ links platform/ and
# engine/; startup/ links panel/; app/ links them all.
get_filename_component(TONMESH_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/layering.cmake)

function(tonmesh_room target room)
  set(root "${CMAKE_BINARY_DIR}/rooms/${target}")
  # Made afresh at each configure: a link left from an older layout could
  # otherwise lead a new one into the source tree. Links go, not what they
  # point to.
  get_property(made GLOBAL PROPERTY tonmesh_room_made_${target})
  if(NOT made)
    file(REMOVE_RECURSE "${root}")
    set_property(GLOBAL PROPERTY tonmesh_room_made_${target} TRUE)
  endif()
  get_filename_component(parent "${root}/${room}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${TONMESH_SOURCE_ROOT}/${room}" "${root}/${room}" SYMBOLIC)
  # The system-header scan (platform/layering.cmake) comes first.
  add_dependencies(${target} tonmesh_layering)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()
