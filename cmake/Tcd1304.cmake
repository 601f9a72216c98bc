# The TCD1304 module: a camera-server module for TCD1304 line-CCD boards (an STM32 Nucleo with
# the tcd1304.wordpress.com UART firmware) on USB serial ports. POSIX termios only, no Qt.

# Everything but the entry points, so the tests check the protocol and the ports directly.
file(GLOB tcd1304_sources CONFIGURE_DEPENDS src/tcd1304/*.cpp src/tcd1304/*.h)
list(FILTER tcd1304_sources EXCLUDE REGEX "ModuleEntry\\.cpp$")
add_library(halvane_tcd1304_impl STATIC ${tcd1304_sources})
target_include_directories(halvane_tcd1304_impl PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(halvane_tcd1304_impl PUBLIC halvane_devicekit)
add_library(halvane-tcd1304 MODULE src/tcd1304/ModuleEntry.cpp)
target_link_libraries(halvane-tcd1304 PRIVATE halvane_tcd1304_impl)
set_target_properties(halvane_tcd1304_impl halvane-tcd1304 PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON AUTOMOC OFF)
set_target_properties(halvane-tcd1304 PROPERTIES PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${HALVANE_BIN_DIR})
# Full RELRO, as the other installed binaries.
target_link_options(halvane-tcd1304 PRIVATE LINKER:-z,relro LINKER:-z,now)
foreach(program Halvane Halvane-thermal halvane-acquire halvane-bench)
  add_dependencies(${program} halvane-tcd1304)
endforeach()
# Installed with the main package: it needs nothing beyond the C library.
install(TARGETS halvane-tcd1304 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/halvane
  COMPONENT halvane)
# The boards' ports for the plugdev group; udev reads rules under the prefix's lib/udev.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/udev/60-halvane-tcd1304.rules
  DESTINATION lib/udev/rules.d COMPONENT halvane)

if(HALVANE_TESTS)
  # The module is loaded as the programs load it, on an emulated board behind a pseudo-terminal,
  # and halvane-acquire runs on it as a process.
  halvane_tests(tcd1304 halvane_tcd1304_impl halvane_camera halvane_shell)
  add_dependencies(test_tcd1304 halvane-tcd1304 halvane-acquire halvane-camera-server)
endif()
