# Each layer is a static library of position-independent objects whose sources
# are every .cpp in its folder. The platform and kit layers are then folded into
# the one shared library that the program and every plug-in link, so that a
# plug-in's windows live in the panel's own window system.
function(vorlane_layer name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    # A layer not yet populated still links as an empty archive.
    set(srcs ${PROJECT_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${srcs} "")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# The shared PNG suite: an extra that the tests read where it lies (beside the
# project unless said otherwise); without it they run on the project's own corpus.
get_filename_component(testdata ${PROJECT_SOURCE_DIR}/../shared/testdata ABSOLUTE)
set(VORLANE_SHARED_TESTDATA ${testdata} CACHE PATH "The shared PNG test data, read when present")

# One test program per folder of tests/, from every .cpp in it.
function(vorlane_test_folder name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VORLANE_STAGE="${VORLANE_STAGE}"
    VORLANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(IS_DIRECTORY ${VORLANE_SHARED_TESTDATA}/pngsuite)
    target_compile_definitions(${name} PRIVATE VORLANE_TESTDATA="${VORLANE_SHARED_TESTDATA}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
