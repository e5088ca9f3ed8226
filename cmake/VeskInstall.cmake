# What `cmake --install` lays out, by GNUInstallDirs: the shared libraries, their public headers,
# and the CMake package and pkg-config file that find them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Before 1.0 a minor release may change the ABI, so the SONAME carries the minor number too.
set(VESK_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(VESK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VeskSPIRVDeserialization)

# vesk_library(TARGET NAME HEADER_DIR): gives the shared library TARGET the name NAME (an ALIAS in
# the build, the exported name once installed) and HEADER_DIR as its public include folder, and
# installs both. Installed, the libraries find each other in the folder they share.
function(vesk_library target name header_dir)
  add_library(${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${VESK_SOVERSION} EXPORT_NAME ${name}
    INSTALL_RPATH "$ORIGIN")
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${header_dir}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS ${target} EXPORT VeskSPIRVDeserializationTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY ${header_dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

# vesk_install_package(): the CMake package VeskSPIRVDeserialization and
# vesk-spirv-deserialization.pc, after every vesk_library.
function(vesk_install_package)
  # The targets carry their full names (Vesk::..., Zarn::...), hence no namespace.
  install(EXPORT VeskSPIRVDeserializationTargets DESTINATION ${VESK_PACKAGE_DIR})
  configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/VeskSPIRVDeserializationConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VeskSPIRVDeserializationConfig.cmake
    INSTALL_DESTINATION ${VESK_PACKAGE_DIR})
  write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/VeskSPIRVDeserializationConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/VeskSPIRVDeserializationConfig.cmake
                ${PROJECT_BINARY_DIR}/VeskSPIRVDeserializationConfigVersion.cmake
          DESTINATION ${VESK_PACKAGE_DIR})

  # The prefix is found from the .pc file's own folder, so that `--prefix` at install time (and
  # moving the tree later) needs no configuring again.
  file(RELATIVE_PATH VESK_PC_PREFIX_FROM_PCDIR /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" VESK_PC_PREFIX_FROM_PCDIR "${VESK_PC_PREFIX_FROM_PCDIR}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vesk-spirv-deserialization.pc.in
                 ${PROJECT_BINARY_DIR}/vesk-spirv-deserialization.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/vesk-spirv-deserialization.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
