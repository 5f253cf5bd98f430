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

find_program(GNR_CCACHE ccache)
if(GNR_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${GNR_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${GNR_CCACHE}")
endif()

find_program(GNR_MOLD mold)
if(GNR_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1)
  add_link_options(-fuse-ld=mold)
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

# Warnings apply to project code only; dependencies come in as SYSTEM includes.
set(GNR_WARNINGS -Wall -Wextra -Werror)

# Geometry results must not depend on contraction into fused multiply-adds.
add_compile_options(-ffp-contract=off)

# GCC before 12.3 miscompiles a pair of double -> float -> double roundings when the
# basic-block (SLP) vectorizer packs them: the float step vanishes and the doubles pass through
# unrounded (util/tests/CompilerGuardTest.cpp).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12.3)
  add_compile_options(-fno-tree-slp-vectorize)
endif()
