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
# Its units compile against a precompiled header of the standard library
# (fj_precompile_library_headers).
function(fj_add_library name folder)
  cmake_parse_arguments(ARG "RECURSE" "" "" ${ARGN})
  fj_glob_sources(sources ${folder} "${ARG_RECURSE}")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  fj_precompile_library_headers(${name})
endfunction()

# fj_add_test_suite(<label> <folder> [NAME <name>] [RECURSE] LIBS ... [PCH ...]
#                   [COST <seconds a shard>]):
# one GoogleTest executable per test folder (fj_<name>_tests, name defaulting
# to the label), with RECURSE taking in its sub-folders too, and PCH naming
# headers most of its units include (see fj_precompile_test_headers).
#
# CTest runs each executable as FJ_TEST_SHARDS shards (<name>.shard<i>, each a
# share of the cases through GoogleTest's sharding), labelled <label>. Starting
# a sanitizer build's process costs about a third of a CPU second, far more
# than most cases, so one process per case would spend most of the test run
# starting processes. With FJ_TEST_PER_CASE every case is a CTest test of its
# own instead (ctest -R <case>), for a developer hunting one case.
set(FJ_TEST_SHARDS 4 CACHE STRING "CTest shards per GoogleTest executable")
option(FJ_TEST_PER_CASE "Register every GoogleTest case as its own CTest test" OFF)

# fj_add_gtest(<exe> <label>... [COST <seconds>]): registers a GoogleTest
# executable as above; COST is what each shard takes (fj_test_cost).
function(fj_add_gtest exe)
  cmake_parse_arguments(ARG "" "COST" "" ${ARGN})
  set(labels ${ARG_UNPARSED_ARGUMENTS})
  string(REGEX REPLACE "^fj_(.*)_tests$" "\\1" name ${exe})
  if(FJ_TEST_PER_CASE)
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS "${labels}")
    return()
  endif()
  math(EXPR last "${FJ_TEST_SHARDS} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}.shard${index} COMMAND ${exe}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.shard${index} PROPERTIES
      LABELS "${labels}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${FJ_TEST_SHARDS};GTEST_SHARD_INDEX=${index}")
    if(ARG_COST)
      fj_test_cost(${ARG_COST} ${name}.shard${index})
    endif()
  endforeach()
endfunction()

# fj_test_cost(<seconds> <test>...): about what each test takes on CI's two
# cores, so that CTest starts the longest first. A new build folder (CI's
# clone) has no times of its own yet, and CTest would otherwise start the
# tests in the order they were added, leaving a tour of minutes to start late
# and run on alone while the other core idles. Once a run has timed them,
# CTest goes by its own times instead. Only the tests of a minute or so need
# one.
function(fj_test_cost seconds)
  set_tests_properties(${ARGN} PROPERTIES COST ${seconds})
endfunction()

# fj_precompile_test_headers(<exe> [header ...]): a test executable's units
# share most of what they include, and parsing GoogleTest and the standard
# library again for every unit was most of their compile time. They are
# compiled against one precompiled header of those and, outside the compiler
# cache, of the named headers (the suite's test kits and worlds, named from
# the suite's folder or from tests/).
#
# Through the cache a precompiled header made in one checkout is handed to
# every other, so it must not depend on where it was made: the launcher
# writes its paths relative (scripts/cache-launch.sh), clang leaves out the
# time stamps and embeds the text of what it read (a unit compiled later in
# another checkout then never looks for the first checkout's files), and only
# headers from outside the tree go in: a kit of ours would have another path
# in each checkout, and a unit including it by its own path would see its
# definitions twice.
set(fj_test_pch_default ON)
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(fj_test_pch_default OFF)
endif()
option(FJ_TEST_PCH "Compile the test suites against precompiled headers" ${fj_test_pch_default})
option(FJ_LIBRARY_PCH "Compile the libraries against a precompiled header of the standard library"
       ${fj_test_pch_default})

# The standard headers nearly every unit includes; parsing them took about a
# second of each unit's compile in the sanitizer flavour.
set(FJ_STD_PCH_HEADERS <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <map>
    <memory> <optional> <set> <sstream> <string> <unordered_map> <vector>)

# fj_pch_flags(<target>): how a target's precompiled header is made and
# used. Names the way these headers are made: cache entries of headers made
# before the launcher wrote relative paths name a checkout's own folder, and
# a different key leaves them unused.
function(fj_pch_flags target)
  target_compile_definitions(${target} PRIVATE FJ_PORTABLE_PCH=1)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp"
                                             "SHELL:-Xclang -fmodules-embed-all-files")
  endif()
endfunction()

# fj_use_pch(<target> <header>...): the target's units compile against one
# precompiled header of the named headers, made so that the compiler cache
# serves it alike in every checkout (see above).
function(fj_use_pch target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  fj_pch_flags(${target})
endfunction()

# fj_share_pch(<target> <donor> <header>...): the target's units compile
# against the precompiled header of <donor>, made once for every target that
# shares it: some thirty test suites and as many libraries each made the same
# header of GoogleTest and the standard library again. The donor is a target
# of one empty unit, made by the first target that asks for it, with that
# target's compile options; a later target whose options differ (another
# folder's, or options of its own) makes a header of its own instead, as a
# header made with other options would be refused or, worse, disagree.
function(fj_share_pch target donor)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(NOT TARGET ${donor})
    set(source ${PROJECT_BINARY_DIR}/pch/${donor}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT
         "// Generated: the unit that makes the precompiled header the targets share.\n")
    add_library(${donor} OBJECT ${source})
    set_target_properties(${donor} PROPERTIES COMPILE_OPTIONS "${options}")
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries AND "GTest::gtest" IN_LIST libraries)
      target_link_libraries(${donor} PRIVATE GTest::gtest)
    endif()
    fj_use_pch(${donor} ${ARGN})
    set_property(TARGET ${donor} PROPERTY FJ_SHARED_PCH_OPTIONS "${options}")
    set_property(TARGET ${donor} PROPERTY FJ_SHARED_PCH_HEADERS "${ARGN}")
  endif()
  get_target_property(donorOptions ${donor} FJ_SHARED_PCH_OPTIONS)
  get_target_property(donorHeaders ${donor} FJ_SHARED_PCH_HEADERS)
  if(NOT "${options}" STREQUAL "${donorOptions}" OR NOT "${ARGN}" STREQUAL "${donorHeaders}")
    fj_use_pch(${target} ${ARGN})
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
  fj_pch_flags(${target})
endfunction()

function(fj_precompile_test_headers exe)
  if(NOT FJ_TEST_PCH)
    return()
  endif()
  set(own_headers ${ARGN})
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(own_headers)
  endif()
  if(own_headers)
    fj_use_pch(${exe} <gtest/gtest.h> ${FJ_STD_PCH_HEADERS} ${own_headers})
  else()
    fj_share_pch(${exe} fj_test_pch <gtest/gtest.h> ${FJ_STD_PCH_HEADERS})
  endif()
endfunction()

# fj_precompile_library_headers(<library>): a library's units compile against
# a precompiled header of the standard headers alone, made once per library
# (with the library's own flags, the fuzzers' coverage among them). A library
# of a few units is left alone: making the header would cost more than it
# saves. Only the standard library goes in, so a unit that forgets one of our
# headers still fails to compile; one that forgets a standard header is caught
# by the release flavour (g++, which precompiles nothing through the cache).
function(fj_precompile_library_headers library)
  if(NOT FJ_LIBRARY_PCH)
    return()
  endif()
  get_target_property(sources ${library} SOURCES)
  list(LENGTH sources count)
  if(count LESS 6)
    return()
  endif()
  fj_share_pch(${library} fj_library_pch ${FJ_STD_PCH_HEADERS})
endfunction()

# fj_compile_optimised(<file>...): the named files of the calling folder
# compile optimised in every flavour, the sanitizer one too, where they keep
# every sanitizer check. For the few files that every played frame runs many
# times over (the quad batches that take every puppet part and glyph, the
# colour grading worked out each frame, the mixer): unoptimised, each call of
# a standard container's accessor or an iterator step in their loops is a
# call of its own, and they were a quarter or more of every tour's time in
# the sanitizer build. Such a file compiles alone, outside the batches and
# without the precompiled header (which is made with the folder's own
# options). The sanitizer flavour now compiles the rest of the libraries at
# -O1 too (the top CMakeLists.txt), so for a library's file this only adds
# -O2's further gain; in the test kits (AgreementCheck) it is still the
# only optimisation.
function(fj_compile_optimised)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -O2 SKIP_PRECOMPILE_HEADERS ON)
endfunction()

function(fj_add_test_suite label folder)
  cmake_parse_arguments(ARG "RECURSE" "NAME;COST" "LIBS;PCH" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${label})
  endif()
  fj_glob_sources(sources ${folder} "${ARG_RECURSE}")
  set(exe fj_${ARG_NAME}_tests)
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} fj_test_support GTest::gtest GTest::gtest_main)
  fj_precompile_test_headers(${exe} ${ARG_PCH})
  if(ARG_COST)
    fj_add_gtest(${exe} ${label} COST ${ARG_COST})
  else()
    fj_add_gtest(${exe} ${label})
  endif()
endfunction()

# fj_link_test_kit(<exe> <kit>...): the executable links the shared test kits
# (tests/support/CMakeLists.txt); the units of a kit that sits in the suite's
# own folder are taken out of the executable's, so that they compile once.
function(fj_link_test_kit exe)
  get_target_property(sources ${exe} SOURCES)
  foreach(kit ${ARGN})
    get_target_property(kit_sources ${kit} SOURCES)
    list(REMOVE_ITEM sources ${kit_sources})
  endforeach()
  set_property(TARGET ${exe} PROPERTY SOURCES ${sources})
  target_link_libraries(${exe} PRIVATE ${ARGN})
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
