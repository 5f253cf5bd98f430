# The test plug-in tree: real extension libraries, and files that only look like them, laid out
# for the extension-loading tests of the runtime (and reused by the start-up tests).
#   good/libgood.so          encoder factory "test.good.Encoder"
#   good/sub/libnested.so    decoder factory "test.nested.Decoder"
#   good/libgood2.SO         a library under an upper-case suffix: never looked at
#   bad/libv26.so            answers version 2.6
#   bad/libnoexports.so      no exports; its constructor would write a marker file
#   bad/junk.so              a text file
#   dup/libfirst.so, dup/libsecond.so   both register "test.dup.Adaptor"
#   throws/libthrows.so      registers "test.throws.Adaptor", then throws
#   replace/libreplace.so    registers an adaptor under the memory adaptor's id
#   deps/libdep.so + deps/libhelper.so  a library that needs another one beside it
#   nohelper/libdep.so       the same library without its helper
#   notes.txt                a text file
set(GNR_PLUGIN_TREE "${CMAKE_BINARY_DIR}/plugin-tree")
set(GNR_PLUGIN_STAGING "${CMAKE_BINARY_DIR}/plugin-staging")
set(GNR_TEST_PLUGINS "")

function(gnr_add_test_plugin name folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS" ${ARGN})
  gnr_add_plugin(gnr_test_plugin_${name} SOURCES ${ARG_SOURCES} LIBS com.velk.gnr.core)
  set_target_properties(gnr_test_plugin_${name} PROPERTIES
    OUTPUT_NAME "${name}"
    LIBRARY_OUTPUT_DIRECTORY "${folder}")
  target_compile_definitions(gnr_test_plugin_${name} PRIVATE ${ARG_DEFINITIONS})
  set(GNR_TEST_PLUGINS ${GNR_TEST_PLUGINS} gnr_test_plugin_${name} PARENT_SCOPE)
endfunction()

set(_plugin_source "${CMAKE_CURRENT_SOURCE_DIR}/testing/plugins/TestPlugin.cpp")
gnr_add_test_plugin(good "${GNR_PLUGIN_TREE}/good" SOURCES ${_plugin_source}
  DEFINITIONS PLUGIN_TAG="good" PLUGIN_KIND=0 PLUGIN_ID=L"test.good.Encoder")
gnr_add_test_plugin(nested "${GNR_PLUGIN_TREE}/good/sub" SOURCES ${_plugin_source}
  DEFINITIONS PLUGIN_TAG="nested" PLUGIN_KIND=1 PLUGIN_ID=L"test.nested.Decoder")
gnr_add_test_plugin(good2 "${GNR_PLUGIN_STAGING}" SOURCES ${_plugin_source}
  DEFINITIONS PLUGIN_TAG="good2" PLUGIN_KIND=1 PLUGIN_ID=L"test.good2.Decoder")
add_custom_command(TARGET gnr_test_plugin_good2 POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:gnr_test_plugin_good2>" "${GNR_PLUGIN_TREE}/good/libgood2.SO")
gnr_add_test_plugin(v26 "${GNR_PLUGIN_TREE}/bad" SOURCES ${_plugin_source}
  DEFINITIONS PLUGIN_TAG="v26" PLUGIN_KIND=1 PLUGIN_ID=L"test.v26.Decoder" PLUGIN_MINOR=6)
gnr_add_test_plugin(noexports "${GNR_PLUGIN_TREE}/bad"
  SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/testing/plugins/NoExportsPlugin.cpp")
gnr_add_test_plugin(first "${GNR_PLUGIN_TREE}/dup" SOURCES ${_plugin_source}
  DEFINITIONS PLUGIN_TAG="first" PLUGIN_KIND=2 PLUGIN_ID=L"test.dup.Adaptor" PLUGIN_SCHEME=L"testdup")
gnr_add_test_plugin(second "${GNR_PLUGIN_TREE}/dup" SOURCES ${_plugin_source}
  DEFINITIONS PLUGIN_TAG="second" PLUGIN_KIND=2 PLUGIN_ID=L"test.dup.Adaptor" PLUGIN_SCHEME=L"testdup")
gnr_add_test_plugin(throws "${GNR_PLUGIN_TREE}/throws" SOURCES ${_plugin_source}
  DEFINITIONS PLUGIN_TAG="throws" PLUGIN_KIND=2 PLUGIN_ID=L"test.throws.Adaptor" PLUGIN_SCHEME=L"testthrows"
              PLUGIN_THROWS)
gnr_add_test_plugin(replace "${GNR_PLUGIN_TREE}/replace" SOURCES ${_plugin_source}
  DEFINITIONS PLUGIN_TAG="replace" PLUGIN_KIND=2 PLUGIN_ID=L"com.velk.gnr.core.MemoryAdaptor"
              PLUGIN_SCHEME=L"memory")

add_library(gnr_test_helper SHARED "${CMAKE_CURRENT_SOURCE_DIR}/testing/plugins/Helper.cpp")
gnr_target_defaults(gnr_test_helper)
set_target_properties(gnr_test_helper PROPERTIES
  OUTPUT_NAME "helper"
  LIBRARY_OUTPUT_DIRECTORY "${GNR_PLUGIN_TREE}/deps")
gnr_add_test_plugin(dep "${GNR_PLUGIN_TREE}/deps" SOURCES ${_plugin_source}
  DEFINITIONS PLUGIN_TAG="dep" PLUGIN_KIND=2 PLUGIN_ID=L"test.dep.Adaptor" PLUGIN_SCHEME=L"testdep"
              PLUGIN_USES_HELPER)
target_link_libraries(gnr_test_plugin_dep PRIVATE gnr_test_helper)
# Only $ORIGIN: the copy in nohelper/ must not find the helper through a build-tree path.
set_target_properties(gnr_test_plugin_dep PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
add_custom_command(TARGET gnr_test_plugin_dep POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory "${GNR_PLUGIN_TREE}/nohelper"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:gnr_test_plugin_dep>" "${GNR_PLUGIN_TREE}/nohelper/libdep.so")

file(WRITE "${GNR_PLUGIN_TREE}/bad/junk.so" "not a shared object\n")
file(WRITE "${GNR_PLUGIN_TREE}/notes.txt" "not a shared object either\n")
add_custom_target(gnr_test_plugin_tree DEPENDS ${GNR_TEST_PLUGINS} gnr_test_helper)
