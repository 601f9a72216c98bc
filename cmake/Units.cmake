# One static library per subsystem, each from the sources of its folder and linking what those
# sources include, so a layer reaches only the layers below it. The units below the widgets need
# Qt Core alone; the fuzz project builds them from here with its own compiler and flags.
# Needs HALVANE_SOURCE_DIR (the project's root) and Qt6::Core.
include(GNUInstallDirs)

function(halvane_unit folder)
  set(name ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${HALVANE_SOURCE_DIR}/src/${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${HALVANE_SOURCE_DIR}/src/${folder}/*.h)
  add_library(halvane_${name} STATIC ${sources} ${headers})
  target_include_directories(halvane_${name} PUBLIC ${HALVANE_SOURCE_DIR}/src)
  target_link_libraries(halvane_${name} PUBLIC ${ARGN})
endfunction()

# Installed programs, and the Python module, look for the camera-server modules relative to their
# own folder first, so an install moved to another prefix still works, then at the configured path.
# Debian's folder for the Python 3 modules of every interpreter version; the extension's name
# carries its interpreter's ABI.
set(HALVANE_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
  "Folder of the Python module, relative to the install prefix")
file(RELATIVE_PATH halvane_module_from_bindir ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/halvane)
file(RELATIVE_PATH halvane_module_from_pythondir
  ${CMAKE_INSTALL_PREFIX}/${HALVANE_PYTHON_INSTALL_DIR} ${CMAKE_INSTALL_FULL_LIBDIR}/halvane)
# In the build tree the Python module (build/python, cmake/Python.cmake) finds them beside the
# programs (build/bin); an install has no such folder beside its Python module folder.
file(RELATIVE_PATH halvane_module_from_python_build ${CMAKE_BINARY_DIR}/python
  ${CMAKE_BINARY_DIR}/bin)
halvane_unit(base Qt6::Core)
halvane_unit(camera Qt6::Core ${CMAKE_DL_LIBS})
target_compile_definitions(halvane_camera PUBLIC
  HALVANE_INSTALL_LIBDIR="${CMAKE_INSTALL_FULL_LIBDIR}/halvane"
  HALVANE_MODULE_FROM_BINDIR="${halvane_module_from_bindir}"
  HALVANE_MODULE_FROM_PYTHONDIR="${halvane_module_from_pythondir}"
  HALVANE_MODULE_FROM_PYTHON_BUILD="${halvane_module_from_python_build}")
halvane_unit(measurement halvane_camera halvane_base)
halvane_unit(processing halvane_measurement)
halvane_unit(files halvane_processing)
# The prompts of the front ends: message boxes and file dialogs behind one seam.
halvane_unit(prompts halvane_base)
# The acquisition engine: run control over the camera, the buffers, the files.
halvane_unit(session halvane_files)
