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
    BUILD_RPATH_USE_ORIGIN ON
    INSTALL_RPATH "$ORIGIN")
  set_property(GLOBAL APPEND PROPERTY GNR_PLUGINS ${name})
endfunction()

# gnr_add_plugin_check(): one CTest over every library gnr_add_plugin made (extension libraries
# and test plug-ins), that no dynamic symbol has the binding UNIQUE (a library with one is never
# unloaded). Called once every plug-in is declared.
function(gnr_add_plugin_check)
  get_property(plugins GLOBAL PROPERTY GNR_PLUGINS)
  set(files)
  foreach(plugin IN LISTS plugins)
    list(APPEND files "$<TARGET_FILE:${plugin}>")
  endforeach()
  add_test(NAME gnr_plugins_unique_check COMMAND bash "${PROJECT_SOURCE_DIR}/cmake/check-no-unique.sh" ${files})
endfunction()

# One GoogleTest executable per area. Tests whose full name contains "Concurrency" get the CTest
# label `concurrency` (the tsan preset runs those). PROPERTIES are more CTest properties of every
# test of the executable (name value pairs; values without ";").
#   gnr_add_test(<name> SOURCES ... [LIBS ...] [PROPERTIES <name> <value>...])
# The tests are declared at the end of the calling directory, once every source is known (see
# _gnr_declare_gtests).
function(gnr_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  gnr_target_defaults(${name})
  target_link_libraries(${name} PRIVATE gnr_testing GTest::gtest_main GTest::gmock ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    GNR_TEST_PROPERTIES "${ARG_PROPERTIES}")
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _gnr_declare_gtests [[${name}]])")
endfunction()

# The tsan preset builds the target gnr_concurrency_tests only: the test executables that hold
# concurrency tests, each compiled from the sources that define them plus the sources without
# tests (fixtures, environments, helpers). The other builds compile every source and declare
# every test; their test gnr_concurrency_selection checks that this selection, made by reading
# the sources at configure time, holds every concurrency test the executables list.
add_custom_target(gnr_concurrency_tests)
set(GNR_TSAN_SELECTION OFF)
if(GNR_SANITIZE STREQUAL "thread")
  set(GNR_TSAN_SELECTION ON)
endif()

# Sets <out_concurrency> to the sources of <target> that define tests named *Concurrency*, and
# <out_support> to those that define no test at all.
function(_gnr_concurrency_sources target out_concurrency out_support)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(test_macro "(^|\n)[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_TEST_SUITE_P|INSTANTIATE_TYPED_TEST_SUITE_P|INSTANTIATE_TEST_CASE_P)[ \t]*\\(")
  set(concurrency "")
  set(support "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
    if(NOT path MATCHES "\\.(cpp|cc|cxx)$")
      list(APPEND support "${source}")
      continue()
    endif()
    file(READ "${path}" text)
    if(NOT text MATCHES "${test_macro}")
      list(APPEND support "${source}")
      continue()
    endif()
    if(text MATCHES "${test_macro}[^)]*Concurrency")
      list(APPEND concurrency "${source}")
    endif()
    # The tsan build reads a test source again when it changes, so it never misses a new
    # concurrency test.
    if(GNR_TSAN_SELECTION)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    endif()
  endforeach()
  set(${out_concurrency} "${concurrency}" PARENT_SCOPE)
  set(${out_support} "${support}" PARENT_SCOPE)
endfunction()

function(_gnr_declare_gtests name)
  _gnr_concurrency_sources(${name} concurrency_sources support_sources)
  get_target_property(extra ${name} GNR_TEST_PROPERTIES)
  if(NOT extra)
    set(extra "")
  endif()
  if(GNR_TSAN_SELECTION)
    if(concurrency_sources)
      set_property(TARGET ${name} PROPERTY SOURCES ${concurrency_sources} ${support_sources})
      add_dependencies(gnr_concurrency_tests ${name})
      gtest_discover_tests(${name}
        TEST_FILTER "*Concurrency*"
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 LABELS concurrency ${extra})
    endif()
    return()
  endif()
  gtest_discover_tests(${name}
    TEST_FILTER "-*Concurrency*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ${extra})
  gtest_discover_tests(${name}
    TEST_FILTER "*Concurrency*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS concurrency ${extra})
  set(selected "")
  if(concurrency_sources)
    get_target_property(source_dir ${name} SOURCE_DIR)
    foreach(source IN LISTS concurrency_sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
      list(APPEND selected "${path}")
    endforeach()
  endif()
  set_property(GLOBAL APPEND_STRING PROPERTY GNR_CONCURRENCY_SELECTION
    "gnr_check_selection([[$<TARGET_FILE:${name}>]] [[${selected}]])\n")
endfunction()

# The selection check: one CTest entry over every test executable (builds other than tsan).
function(_gnr_add_concurrency_selection_test)
  if(GNR_TSAN_SELECTION)
    return()
  endif()
  get_property(entries GLOBAL PROPERTY GNR_CONCURRENCY_SELECTION)
  set(manifest "${CMAKE_BINARY_DIR}/concurrency-selection/selection.cmake")
  file(GENERATE OUTPUT "${manifest}" CONTENT "${entries}")
  add_test(NAME gnr_concurrency_selection
    COMMAND "${CMAKE_COMMAND}" "-DGNR_SELECTION_MANIFEST=${manifest}" "-DGNR_BINARY_DIR=${CMAKE_BINARY_DIR}"
            -P "${PROJECT_SOURCE_DIR}/cmake/CheckConcurrencySelection.cmake")
  set_tests_properties(gnr_concurrency_selection PROPERTIES TIMEOUT 300)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _gnr_add_concurrency_selection_test)

# A CTest entry that fails when a shared object's exported names differ from its allow-list.
#   gnr_add_exports_test(<target> <allow-list file>)
function(gnr_add_exports_test target allow_list)
  add_test(NAME ${target}_exports
    COMMAND bash "${PROJECT_SOURCE_DIR}/cmake/check-exports.sh" "$<TARGET_FILE:${target}>" "${allow_list}")
endfunction()

# The environment a Java VM needs to load this build's libraries, as NAME=value items: under
# AddressSanitizer the sanitizer runtime is preloaded (an uninstrumented java process loads
# instrumented libraries only so), with libstdc++ (the sanitizer finds the C++ runtime functions
# it intercepts, such as __cxa_throw, only in libraries loaded before it starts), the VM keeps
# SIGSEGV, SIGBUS and SIGFPE, which it uses itself, and leaks are not looked for (the VM keeps its
# memory until exit; the library code's leaks are checked by the tests without a VM).
set(GNR_JVM_SANITIZER_ENVIRONMENT "")
if(GNR_SANITIZE MATCHES "address")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE _gnr_libasan OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                  OUTPUT_VARIABLE _gnr_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(GNR_JVM_ASAN_OPTIONS "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:detect_leaks=0:abort_on_error=1")
  set(GNR_JVM_SANITIZER_ENVIRONMENT
    "LD_PRELOAD=${_gnr_libasan}:${_gnr_libstdcxx}"
    "ASAN_OPTIONS=${GNR_JVM_ASAN_OPTIONS}"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

# The leak check of test executables that load plug-ins with thread-local storage. GCC's
# sanitizer runtime (up to GCC 13) takes a dynamic TLS block that happens to start 16 bytes past
# a page boundary for an old glibc layout and reads the two words before it as the block's start
# and size; LeakSanitizer's tracer then scans that made-up range at exit and dies on SIGSEGV
# ("Tracer caught signal 11"). Without the __tls_get_addr interception LeakSanitizer still finds
# the dynamic TLS blocks: the loader allocates them, and its allocations are scanned as roots.
set(GNR_ASAN_PLUGIN_TEST_ENVIRONMENT "")
if(GNR_SANITIZE MATCHES "address")
  set(GNR_ASAN_PLUGIN_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:abort_on_error=1:strict_string_checks=1")
endif()

# A test that compiles Java classes with the pinned JDK's javac and runs one under
# `java -Xcheck:jni`, with the folders of the given library targets as java.library.path and the
# sanitizer environment above. It fails on a non-zero exit or on any line of the VM's standard
# error that holds "WARNING" (what -Xcheck:jni reports). Label it as its folder says (`jvm`).
#   gnr_add_jvm_test(<name> SOURCES <.java>... MAIN <class> [LIBRARIES <targets>] [ARGS <args>...]
#                    [JVM_OPTIONS <options>...] [LAUNCHER <command>...] [TIMEOUT <seconds>])
# LAUNCHER runs the whole test under a command (the GL test launcher for a VM that draws).
function(gnr_add_jvm_test name)
  cmake_parse_arguments(ARG "" "MAIN;TIMEOUT" "SOURCES;LIBRARIES;ARGS;JVM_OPTIONS;LAUNCHER" ${ARGN})
  set(sources "")
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE path)
    list(APPEND sources "${path}")
  endforeach()
  set(library_dirs "")
  foreach(library IN LISTS ARG_LIBRARIES)
    list(APPEND library_dirs "$<TARGET_FILE_DIR:${library}>")
  endforeach()
  # Lists travel to the script as "|"-separated text.
  string(REPLACE ";" "|" sources "${sources}")
  string(REPLACE ";" "|" args "${ARG_ARGS}")
  string(REPLACE ";" "|" jvm_options "${ARG_JVM_OPTIONS}")
  string(REPLACE ";" "|" environment "${GNR_JVM_SANITIZER_ENVIRONMENT}")
  list(REMOVE_DUPLICATES library_dirs)
  string(JOIN ":" library_path ${library_dirs})
  add_test(NAME ${name}
    COMMAND ${ARG_LAUNCHER} "${CMAKE_COMMAND}"
      "-DGNR_JAVA=${GNR_JAVA}" "-DGNR_JAVAC=${GNR_JAVAC}"
      "-DGNR_JVM_SOURCES=${sources}" "-DGNR_JVM_MAIN=${ARG_MAIN}" "-DGNR_JVM_ARGS=${args}"
      "-DGNR_JVM_OPTIONS=${jvm_options}"
      "-DGNR_JVM_LIBRARY_PATH=${library_path}" "-DGNR_JVM_ENVIRONMENT=${environment}"
      "-DGNR_JVM_WORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name}"
      -P "${PROJECT_SOURCE_DIR}/cmake/RunJvmTest.cmake")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
