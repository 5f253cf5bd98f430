# Helpers every deliverable, support library and test area uses.

# Common settings of a project target: warnings as errors, C++20.
function(gnr_target_defaults target)
  target_compile_options(${target} PRIVATE ${GNR_WARNINGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# A shared library that other code links against (the runtime, renderer, toolbox, JNI libraries).
#   gnr_add_shared_library(<name> SOURCES ... [LIBS ...])
function(gnr_add_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  gnr_target_defaults(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  target_link_options(${name} PRIVATE ${GNR_NO_UNDEFINED})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib"
    BUILD_RPATH_USE_ORIGIN ON)
endfunction()

# An extension library loaded with dlopen: RUNPATH $ORIGIN and no unique symbols, so it really unloads.
#   gnr_add_plugin(<name> SOURCES ... [LIBS ...])
function(gnr_add_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  gnr_target_defaults(${name})
  target_compile_options(${name} PRIVATE ${GNR_NO_GNU_UNIQUE})
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  target_link_options(${name} PRIVATE ${GNR_NO_UNDEFINED} -Wl,--enable-new-dtags)
  set_target_properties(${name} PROPERTIES
    PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/plugins"
    BUILD_RPATH "$ORIGIN;$ORIGIN/../lib"
    INSTALL_RPATH "$ORIGIN")
endfunction()

# One GoogleTest executable per area. Test suites whose name contains "Concurrency"
# get the CTest label `concurrency` (the tsan preset runs those).
#   gnr_add_test(<name> SOURCES ... [LIBS ...])
function(gnr_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  gnr_target_defaults(${name})
  target_link_libraries(${name} PRIVATE gnr_testing GTest::gtest_main GTest::gmock ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${name}
    TEST_FILTER "-*Concurrency*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  gtest_discover_tests(${name}
    TEST_FILTER "*Concurrency*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS concurrency)
endfunction()
