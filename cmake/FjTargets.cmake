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

# fj_needs_sample_data(<target>): the target's executable reads the sample
# data (data.torve and fmod/desktop/*.bank) from its own folder, as the game
# does; the sample_data target puts a copy there before the target builds.
function(fj_needs_sample_data target)
  set_property(GLOBAL APPEND PROPERTY FJ_SAMPLE_DATA_TARGETS ${target})
endfunction()

# fj_add_sample_data_target(): called once, after every folder has been
# added. fjdata builds the data once into <build>/sample_data, again
# whenever the tool, its tables or the font faces change, and the data is
# copied beside every executable that asked for it.
function(fj_add_sample_data_target)
  set(stage ${CMAKE_BINARY_DIR}/sample_data)
  set(faces /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
            /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  add_custom_command(OUTPUT ${stage}/data.torve
    COMMAND fjdata build ${stage}
    DEPENDS fjdata ${faces}
    COMMENT "Building the sample data"
    VERBATIM)
  set(outputs ${stage}/data.torve)
  get_property(targets GLOBAL PROPERTY FJ_SAMPLE_DATA_TARGETS)
  set(dirs)
  foreach(target ${targets})
    get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT dir)
      get_target_property(dir ${target} BINARY_DIR)
    endif()
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(dir ${dirs})
    add_custom_command(OUTPUT ${dir}/data.torve
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${stage}/fmod ${dir}/fmod
      COMMAND ${CMAKE_COMMAND} -E copy ${stage}/data.torve ${dir}/data.torve
      DEPENDS ${stage}/data.torve
      COMMENT "Copying the sample data to ${dir}"
      VERBATIM)
    list(APPEND outputs ${dir}/data.torve)
  endforeach()
  add_custom_target(sample_data ALL DEPENDS ${outputs})
  foreach(target ${targets})
    add_dependencies(${target} sample_data)
  endforeach()
endfunction()
