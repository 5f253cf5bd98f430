# Writes generated/gnr_build_info.h with the texts of the version record that depend on the
# build: configuration, tool chain and the configure date ("Tue 10/04/2022 03:51 PM").
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(GNR_BUILD_CONFIG "GNR_BC_DBG")
else()
  set(GNR_BUILD_CONFIG "GNR_BC_REL")
endif()

string(REPLACE "." ";" _gnr_cxx_version "${CMAKE_CXX_COMPILER_VERSION}")
list(GET _gnr_cxx_version 0 _gnr_cxx_major)
list(GET _gnr_cxx_version 1 _gnr_cxx_minor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(GNR_BUILD_TOOLCHAIN "GNR_TC_GCC${_gnr_cxx_major}${_gnr_cxx_minor}")
else()
  string(TOUPPER "${CMAKE_CXX_COMPILER_ID}" _gnr_cxx_id)
  set(GNR_BUILD_TOOLCHAIN "GNR_TC_${_gnr_cxx_id}${_gnr_cxx_major}${_gnr_cxx_minor}")
endif()

string(TIMESTAMP _gnr_day "%a %m/%d/%Y")
string(TIMESTAMP _gnr_hour "%H")
string(TIMESTAMP _gnr_minute "%M")
math(EXPR _gnr_hour_value "${_gnr_hour}" OUTPUT_FORMAT DECIMAL) # "08" parses as decimal 8
if(_gnr_hour_value LESS 12)
  set(_gnr_ampm "AM")
else()
  set(_gnr_ampm "PM")
endif()
math(EXPR _gnr_hour12 "(${_gnr_hour_value} + 11) % 12 + 1")
if(_gnr_hour12 LESS 10)
  set(_gnr_hour12 "0${_gnr_hour12}")
endif()
set(GNR_BUILD_DATE "${_gnr_day} ${_gnr_hour12}:${_gnr_minute} ${_gnr_ampm}")

set(GNR_BUILD_OS "linux")
set(GNR_BUILD_ARCH "${CMAKE_SYSTEM_PROCESSOR}")

configure_file("${CMAKE_CURRENT_SOURCE_DIR}/src/api/gnr_build_info.h.in"
  "${CMAKE_CURRENT_BINARY_DIR}/generated/gnr_build_info.h" @ONLY)
