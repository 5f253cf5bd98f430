# `cmake --install`: the runtime with its public headers, the plug-ins a host loads, a CMake
# package (find_package(gnr CONFIG): imported target gnr::core, GNR_PLUGIN_DIR) and a pkg-config
# file (gnr.pc, variable plugindir). Everything is found relative to where it was installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(GNR_INSTALL_PLUGINDIR "${CMAKE_INSTALL_LIBDIR}/gnr/plugins")
set(GNR_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/gnr")
set(GNR_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# The extension libraries a host passes to gnr::init (as their folder, GNR_PLUGIN_DIR).
set(GNR_SHIPPED_PLUGINS com.velk.gnr.adaptors com.velk.gnr.codecs com.velk.gnr.codecs.qn com.velk.gnr.alembic
  com.velk.gnr.usd com.velk.gnr.unreal com.velk.gnr.vob)

# The host API needs C++17 of a host (gnrx/MeshBuilder.h, for extension authors, C++20); the tree
# itself builds as C++20 (CMAKE_CXX_STANDARD).
set_target_properties(com.velk.gnr.core PROPERTIES EXPORT_NAME core INTERFACE_COMPILE_FEATURES cxx_std_17)
install(TARGETS com.velk.gnr.core EXPORT gnrTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/com.velk.gnr.core/include/" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  FILES_MATCHING PATTERN "*.h")

# Plug-ins find the runtime, the only library of the tree they link, relative to themselves: in the
# build tree (plugins/../lib) and installed (lib/gnr/plugins/../..). One search path for both, so
# the installed copy is not rewritten: CMake pads a path it rewrites at install with ":", an empty
# entry that the loader reads as the working folder.
file(RELATIVE_PATH _gnr_plugin_to_lib "/${GNR_INSTALL_PLUGINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
set_target_properties(${GNR_SHIPPED_PLUGINS} PROPERTIES BUILD_WITH_INSTALL_RPATH ON
  INSTALL_RPATH "$ORIGIN/../lib;$ORIGIN/${_gnr_plugin_to_lib}")
install(TARGETS ${GNR_SHIPPED_PLUGINS} LIBRARY DESTINATION "${GNR_INSTALL_PLUGINDIR}")

install(EXPORT gnrTargets NAMESPACE gnr:: FILE gnrTargets.cmake DESTINATION "${GNR_INSTALL_CMAKEDIR}")
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/gnrConfig.cmake.in"
  "${CMAKE_BINARY_DIR}/package/gnrConfig.cmake"
  INSTALL_DESTINATION "${GNR_INSTALL_CMAKEDIR}"
  PATH_VARS GNR_INSTALL_PLUGINDIR CMAKE_INSTALL_INCLUDEDIR)
# Extension libraries are loaded only by a runtime of the same major and minor version.
write_basic_package_version_file("${CMAKE_BINARY_DIR}/package/gnrConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMinorVersion)
install(FILES "${CMAKE_BINARY_DIR}/package/gnrConfig.cmake" "${CMAKE_BINARY_DIR}/package/gnrConfigVersion.cmake"
  DESTINATION "${GNR_INSTALL_CMAKEDIR}")

file(RELATIVE_PATH _gnr_pc_to_prefix "/${GNR_INSTALL_PKGCONFIGDIR}" "/")
string(REGEX REPLACE "/$" "" _gnr_pc_to_prefix "${_gnr_pc_to_prefix}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/gnr.pc.in" "${CMAKE_BINARY_DIR}/package/gnr.pc" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/package/gnr.pc" DESTINATION "${GNR_INSTALL_PKGCONFIGDIR}")

# The installed tree as an outside project uses it: installed into a temporary prefix and moved,
# the guide's program (docs/using-the-runtime.md) is built against it through the CMake package and
# through pkg-config, and run on the example package. The plain build only: a program of the
# sanitizer builds' libraries needs their runtimes linked first.
if(NOT GNR_SANITIZE AND NOT GNR_FUZZ)
  add_test(NAME gnr_installed_guide_host
    COMMAND bash "${PROJECT_SOURCE_DIR}/com.velk.gnr.core/tests/install/run-install-test.sh" "${CMAKE_BINARY_DIR}"
            "${PROJECT_SOURCE_DIR}/docs/using-the-runtime.md" "${CMAKE_BINARY_DIR}/examples/example.rpk"
            "${CMAKE_CXX_COMPILER}")
  set_tests_properties(gnr_installed_guide_host PROPERTIES TIMEOUT 300)
endif()
