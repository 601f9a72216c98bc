# The webcam module: a camera-server module for webcam grating spectrometers, built on GStreamer.
# Without GStreamer's development files (scripts/packages.sh, HALVANE_WEBCAM_PACKAGES) the rest of
# the project still builds, without this module.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GSTREAMER QUIET IMPORTED_TARGET
    gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0)
endif()
if(NOT GSTREAMER_FOUND)
  message(WARNING "GStreamer development files not found: halvane-webcam is not built "
    "(apt-get install libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev)")
  return()
endif()

# Everything but the entry points, so the tests check the band and the device names directly.
file(GLOB webcam_sources CONFIGURE_DEPENDS src/webcam/*.cpp src/webcam/*.h)
list(FILTER webcam_sources EXCLUDE REGEX "ModuleEntry\\.cpp$")
add_library(halvane_webcam_impl STATIC ${webcam_sources})
target_include_directories(halvane_webcam_impl PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(halvane_webcam_impl PUBLIC halvane_devicekit PkgConfig::GSTREAMER)
add_library(halvane-webcam MODULE src/webcam/ModuleEntry.cpp)
target_link_libraries(halvane-webcam PRIVATE halvane_webcam_impl)
set_target_properties(halvane_webcam_impl halvane-webcam PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON AUTOMOC OFF)
set_target_properties(halvane-webcam PROPERTIES PREFIX "")
# Full RELRO, as the other installed binaries. GLib's types and GStreamer's threads cannot be
# unloaded, so the module stays loaded after the program lets it go (nodelete).
target_link_options(halvane-webcam PRIVATE LINKER:-z,relro LINKER:-z,now LINKER:-z,nodelete)
foreach(program Halvane Halvane-thermal halvane-acquire halvane-bench)
  add_dependencies(${program} halvane-webcam)
endforeach()
# A package of its own (halvane-webcam), so the main package does not pull GStreamer.
install(TARGETS halvane-webcam LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/halvane
  COMPONENT webcam)

if(HALVANE_TESTS)
  # The module is loaded as the programs load it, under the Session and the window, and
  # halvane-acquire runs on it as a process.
  halvane_tests(webcam halvane_webcam_impl halvane_camera halvane_shell)
  add_dependencies(test_webcam halvane-webcam halvane-acquire halvane-camera-server)
endif()
