# Project-wide compiler and linker settings.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Everything is hidden unless a deliverable exports it on purpose.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# Debug sections are compressed, in objects and in what links them: every test executable carries
# the runtime's objects, and uncompressed debug information made one preset's build tree 11 GB
# (4.6 GB compressed). The sanitizer and fuzz presets keep line tables only (-g1, CMakePresets.json):
# enough for their stack traces.
add_compile_options(-gz)
add_link_options(-gz)

# A CI machine starts from a clean clone with an empty cache: ccache would only add its copies.
find_program(GNR_CCACHE ccache)
if(GNR_CCACHE AND NOT DEFINED ENV{CI})
  set(CMAKE_C_COMPILER_LAUNCHER "${GNR_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${GNR_CCACHE}")
endif()

# mold links fastest, but releases before 1.11 (Debian 12 ships 1.10.1) can start the read-only-
# after-relocation region a few bytes before a page boundary, and the loader then refuses the
# binary ("cannot apply additional memory protection after relocation"), depending only on where
# code lands. Older molds are left out for the system linker.
find_program(GNR_MOLD mold)
if(GNR_MOLD)
  execute_process(COMMAND "${GNR_MOLD}" --version OUTPUT_VARIABLE GNR_MOLD_VERSION_TEXT ERROR_QUIET)
  string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" GNR_MOLD_VERSION "${GNR_MOLD_VERSION_TEXT}")
  if(NOT GNR_MOLD_VERSION OR GNR_MOLD_VERSION VERSION_LESS 1.11)
    set(GNR_MOLD "")
  endif()
endif()
if(GNR_MOLD AND ((CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1)
                  OR (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)))
  add_link_options(-fuse-ld=mold)
endif()

# Unique symbols would keep a dlopen'ed plug-in loaded; GCC makes them, clang does not
# (and has no switch for them).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(GNR_NO_GNU_UNIQUE -fno-gnu-unique)
else()
  set(GNR_NO_GNU_UNIQUE "")
endif()

# Sanitizer builds (presets asan and tsan).
set(GNR_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address;undefined' or 'thread'")
if(GNR_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
elseif(GNR_SANITIZE)
  string(REPLACE ";" "," _gnr_san "${GNR_SANITIZE}")
  add_compile_options(-fsanitize=${_gnr_san} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_gnr_san} -fno-sanitize-recover=all)
endif()

# The fuzz preset: clang with libFuzzer. Project code is instrumented for coverage and built
# with address and undefined-behaviour sanitizers; only the harnesses of fuzz/ link libFuzzer.
option(GNR_FUZZ "Build the libFuzzer harnesses of fuzz/ (clang only)" OFF)
if(GNR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "GNR_FUZZ needs clang (libFuzzer); use the fuzz preset")
  endif()
  if(GNR_SANITIZE)
    message(FATAL_ERROR "GNR_FUZZ sets its own sanitizers; leave GNR_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer
                      -fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzz-ubsan-ignore.txt)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# Shared objects must resolve every symbol at link time, except under clang's sanitizers, whose
# runtimes the executable carries.
if(GNR_FUZZ)
  set(GNR_NO_UNDEFINED "")
else()
  set(GNR_NO_UNDEFINED -Wl,--no-undefined)
endif()

# Warnings apply to project code only; dependencies come in as SYSTEM includes.
set(GNR_WARNINGS -Wall -Wextra -Werror)
# The project is kept warning-free under GCC; clang finds a few more, which stay warnings in the
# fuzz preset rather than stop it.
if(GNR_FUZZ)
  set(GNR_WARNINGS -Wall -Wextra)
endif()

# Geometry results must not depend on contraction into fused multiply-adds.
add_compile_options(-ffp-contract=off)

# GCC before 12.3 miscompiles a pair of double -> float -> double roundings when the
# basic-block (SLP) vectorizer packs them: the float step vanishes and the doubles pass through
# unrounded (util/tests/CompilerGuardTest.cpp).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12.3)
  add_compile_options(-fno-tree-slp-vectorize)
endif()
