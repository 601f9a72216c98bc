# The Python module `halvane`: the engine for scripts and notebooks, built against the system's
# Python. Without pybind11 or Python's headers the rest still builds.
# Debian's interpreter, whose packages (numpy, pytest) the module and its tests use.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 COMPONENTS Interpreter Development)
find_package(pybind11 CONFIG)
if(NOT pybind11_FOUND OR NOT Python3_Development_FOUND)
  message(WARNING "pybind11 or Python 3's headers not found: the Python module is not built "
    "(apt-get install pybind11-dev python3-dev python3-numpy)")
  return()
endif()

file(GLOB python_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/python/*.cpp
  ${CMAKE_SOURCE_DIR}/src/python/*.h)
pybind11_add_module(halvane_python ${python_sources})
target_link_libraries(halvane_python PRIVATE halvane_session)
set_target_properties(halvane_python PROPERTIES OUTPUT_NAME halvane AUTOMOC OFF
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/python)
# Its tests compare it with halvane-acquire on the simulator.
add_dependencies(halvane_python halvane-camera-server halvane-acquire)
# The benchmark times its streams.
add_dependencies(halvane-bench halvane_python)
# Full RELRO, as the other installed binaries; a package of its own (python3-halvane).
target_link_options(halvane_python PRIVATE LINKER:-z,relro LINKER:-z,now)
install(TARGETS halvane_python LIBRARY DESTINATION ${HALVANE_PYTHON_INSTALL_DIR} COMPONENT python)
# Debian's Python policy: an extension module works with the interpreter version it was built for.
math(EXPR halvane_python_next_minor "${Python3_VERSION_MINOR} + 1")
set(halvane_python_version ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})
set(halvane_python_next_version ${Python3_VERSION_MAJOR}.${halvane_python_next_minor})
set(HALVANE_PYTHON_PACKAGE_DEPENDS
  "python3 (>= ${halvane_python_version}~), python3 (<< ${halvane_python_next_version})")

if(HALVANE_TESTS)
  # A camera server that writes every call to a file, to see what a script sent to the device.
  add_library(recording-module MODULE ${CMAKE_SOURCE_DIR}/tests/python/modules/RecordingModule.cpp)
  target_include_directories(recording-module PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(recording-module PRIVATE Qt6::Core)
  set_target_properties(recording-module PROPERTIES PREFIX "" AUTOMOC OFF
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(halvane_python recording-module known-scans-module)
  set(python_test_environment
    "PYTHONPATH=${CMAKE_BINARY_DIR}/python"
    "HALVANE_RECORDING_MODULE=${CMAKE_BINARY_DIR}/tests/recording-module.so"
    "HALVANE_KNOWN_SCANS_MODULE=${CMAKE_BINARY_DIR}/tests/known-scans-module.so"
    "HALVANE_CAMERA_SERVER=${HALVANE_BIN_DIR}/halvane-camera-server.so"
    "HALVANE_BIN_DIR=${HALVANE_BIN_DIR}"
    "ASAN_OPTIONS=detect_leaks=0"
    # The source tree stays free of compiled test modules.
    "PYTHONDONTWRITEBYTECODE=1")
  # The interpreter is not built with the sanitizers; their runtime must be loaded before it,
  # and the C++ library with it, or the sanitizer cannot intercept the first exception thrown.
  if(HALVANE_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
      OUTPUT_VARIABLE libasan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
      OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(HALVANE_PYTHON_PRELOAD "${libasan} ${libstdcxx}")
    list(APPEND python_test_environment "LD_PRELOAD=${HALVANE_PYTHON_PRELOAD}")
  endif()
  add_test(NAME PythonModule
    COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider ${CMAKE_SOURCE_DIR}/tests/python)
  set_tests_properties(PythonModule PROPERTIES ENVIRONMENT "${python_test_environment}")
endif()
