# Installing Marnivo (cmake --install, GNUInstallDirs; CMAKE_INSTALL_PREFIX
# and DESTDIR are honoured) and its Debian package (cpack -G DEB from the
# Release build: marnivo_<version>_<arch>.deb).
include(GNUInstallDirs)

install(TARGETS marnivo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
add_subdirectory(${PROJECT_SOURCE_DIR}/data ${PROJECT_BINARY_DIR}/data)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marnivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Marnivo developers")
set(CPACK_PACKAGE_CONTACT "The Marnivo developers <marnivo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time stereo graphic equalizer for the desktop")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://marnivo.example.org/")
# The package's long description; CPack puts the summary above it.
set(CPACK_PACKAGE_DESCRIPTION "Marnivo records a sound source without pause, equalizes every block of
sound in the frequency domain and plays the result a few blocks later:
fifteen bands per channel from 25 Hz to 16 kHz, a preamp, a
ring-modulation effect and a pass-through mode.

marnivo --route sends the sound of every application through the
equalizer while it runs. It works with PulseAudio and with PipeWire
(through pipewire-pulse).")
# The libraries come from the binary (dpkg-shlibdeps); Qt's platform plugins
# are loaded at run time and the window font the dialog units are measured
# from is found through fontconfig, so those two are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
include(CPack)
