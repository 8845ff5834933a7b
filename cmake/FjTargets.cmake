# Helpers that keep the per-folder CMake files short and alike.

# fj_glob_sources(<out> <folder> <recurse>): the .cpp files in the folder, and
# with <recurse> true in its sub-folders too.
function(fj_glob_sources out folder recurse)
  if(recurse)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# fj_add_library(<name> <folder> [RECURSE]): a static library of every .cpp in
# the folder; RECURSE takes in its sub-folders too, for a library whose units
# are grouped in sub-folders (the sub-folders are not libraries of their own).
function(fj_add_library name folder)
  cmake_parse_arguments(ARG "RECURSE" "" "" ${ARGN})
  fj_glob_sources(sources ${folder} "${ARG_RECURSE}")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# fj_add_test_suite(<label> <folder> [NAME <name>] [RECURSE] LIBS ...): one
# GoogleTest executable per test folder (fj_<name>_tests, name defaulting to
# the label), with RECURSE taking in its sub-folders too; each test case is
# registered with CTest under the label.
function(fj_add_test_suite label folder)
  cmake_parse_arguments(ARG "RECURSE" "NAME" "LIBS" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${label})
  endif()
  fj_glob_sources(sources ${folder} "${ARG_RECURSE}")
  set(exe fj_${ARG_NAME}_tests)
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} fj_test_support GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${label})
endfunction()
