# Each layer is a static library of position-independent objects made of the
# sources it lists. The platform and kit layers are then folded into the one
# shared library that the program and every plug-in link, so that a plug-in's
# windows live in the panel's own window system.
#
#   vorlane_layer(NAME DIR SOURCES file.cpp... [LINK library...])
#
# Sources are named relative to DIR. Every .cpp in DIR must be listed: a file
# that is added but not listed stops the configuration instead of being left
# out of the build without a word.

# Fails when DIR holds a .cpp that SOURCES (relative to DIR) does not name.
function(vorlane_check_listed what dir)
  file(GLOB present RELATIVE ${dir} ${dir}/*.cpp)
  set(unlisted ${present})
  if(ARGN)
    list(REMOVE_ITEM unlisted ${ARGN})
  endif()
  if(unlisted)
    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${dir})
    list(JOIN unlisted " " names)
    message(FATAL_ERROR "${where}: ${names} not in the sources of ${what}: add to its list (or move it away)")
  endif()
endfunction()

function(vorlane_layer name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LINK")
  if(NOT IS_ABSOLUTE ${dir})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "vorlane_layer(${name}): no SOURCES")
  endif()
  vorlane_check_listed(${name} ${dir} ${arg_SOURCES})
  list(TRANSFORM arg_SOURCES PREPEND ${dir}/)
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  if(arg_LINK)
    target_link_libraries(${name} PUBLIC ${arg_LINK})
  endif()
endfunction()

# The shared PNG suite: an extra that the tests read where it lies (beside the
# project unless said otherwise); without it they run on the project's own corpus.
get_filename_component(testdata ${PROJECT_SOURCE_DIR}/../shared/testdata ABSOLUTE)
set(VORLANE_SHARED_TESTDATA ${testdata} CACHE PATH "The shared PNG test data, read when present")

# One test program per folder of tests/, made of the sources it lists (every
# .cpp of the folder, as for a layer).
#   vorlane_test_folder(NAME DIR SOURCES file.cpp... LINK library...)
function(vorlane_test_folder name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LINK")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "vorlane_test_folder(${name}): no SOURCES")
  endif()
  vorlane_check_listed(${name} ${dir} ${arg_SOURCES})
  list(TRANSFORM arg_SOURCES PREPEND ${dir}/)
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VORLANE_STAGE="${VORLANE_STAGE}"
    VORLANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(IS_DIRECTORY ${VORLANE_SHARED_TESTDATA}/pngsuite)
    target_compile_definitions(${name} PRIVATE VORLANE_TESTDATA="${VORLANE_SHARED_TESTDATA}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
