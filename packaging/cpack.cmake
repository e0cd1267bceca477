# A Debian package of what `cmake --install` puts in place, made in the build
# folder by `cmake --build build/release && (cd build/release && cpack -G DEB)`.
set(TONMESH_MAINTAINER "Quarvel <tonmesh@quarvel.example>" CACHE STRING "The package's maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tonmesh)
set(CPACK_PACKAGE_VENDOR Quarvel)
set(CPACK_PACKAGE_CONTACT "${TONMESH_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Debian wants the long description in lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Quarvel Tonmesh plays a continuous stereo tone at a whole frequency from"
  "${TONMESH_LOWEST_HZ} to ${TONMESH_HIGHEST_HZ} Hz from one small window: a cosine on the left channel"
  "and a sine on the right. The frequency is typed, stepped with arrow buttons"
  "or set with a scroll bar; one toggle or the O key switches the tone on and"
  "off. It plays through PulseAudio or PipeWire.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TONMESH_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TONMESH_HOMEPAGE}")
# The libraries the binary links come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpulse is opened at run time when sound is first wanted, so the
# shared-library scan cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpulse0")
# The window's faces (Tahoma, MS Sans Serif, Marlett); without them Qt falls back.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-wine)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")
include(CPack)
