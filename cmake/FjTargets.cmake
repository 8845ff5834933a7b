# Helpers that keep the per-folder CMake files short and alike.

# fj_add_library(<name> <folder>): a static library of every .cpp in the folder.
function(fj_add_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# fj_add_test_suite(<label> <folder> [NAME <name>] LIBS ...): one GoogleTest
# executable per test folder (fj_<name>_tests, name defaulting to the label);
# each test case is registered with CTest under the label.
function(fj_add_test_suite label folder)
  cmake_parse_arguments(ARG "" "NAME" "LIBS" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${label})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  set(exe fj_${ARG_NAME}_tests)
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} fj_test_support GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${label})
endfunction()
