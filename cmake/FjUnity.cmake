# Batched compiles ("unity" units): every library and executable of ours
# compiles its .cpp files in batches of FJ_UNITY_BATCH, each batch one unit
# that includes its files in turn. Our headers (which no precompiled header
# holds), the templates they instantiate and the debug information of both
# were compiled again for every file; in a batch they are compiled once.
#
# CMake's own unity builds include each file by its absolute path, so the
# same batch has another text in every checkout and the compiler cache never
# serves one checkout's batch to another (CI's clone, the other worktrees).
# These batches name their files relative to the batch, which is the same in
# every checkout whose build folder sits at the same place in it.
#
# The files of a batch share one translation unit: two of them that define the
# same name in an anonymous namespace, or as static, clash. Rename one, or
# leave a file out of the batches with the source property
# SKIP_UNITY_BUILD_INCLUSION (set in its folder's CMakeLists.txt) or by naming
# it in FJ_UNITY_SKIP below. Files with compile settings of their own
# (definitions, include folders, no precompiled header) and generated files
# are left out by themselves; files with compile options of their own are
# batched with those that have the same options. Files whose headers cannot
# meet in one unit (two test kits that define the same helpers) are kept
# apart by the source property FJ_UNITY_GROUP: a file batches only with files
# of its own group (see fj_unity_group_by_include).
# Sixteen: what a unit's files share (our headers, which no precompiled header
# holds, and the templates they instantiate) was most of each unit's time, and
# a library's units of sixteen files took a third less than twice as many of
# eight; a test suite's a fifth less.
set(FJ_UNITY_BATCH 16 CACHE STRING "Source files per batched unit (0 or 1: one unit per file)")

# Files, relative to the checkout, that are compiled alone.
set(FJ_UNITY_SKIP
)

# fj_unity_group_by_include(<group> <header> <file>...): the files that include
# <header> (as written in their #include lines, e.g. "support/CreatureTestKit.h")
# batch only among themselves, as group <group>.
function(fj_unity_group_by_include group header)
  string(REPLACE "." "\\." pattern "${header}")
  foreach(file ${ARGN})
    file(STRINGS ${file} lines REGEX "^#include [<\"]${pattern}[>\"]")
    if(lines)
      set_source_files_properties(${file} PROPERTIES FJ_UNITY_GROUP ${group})
    endif()
  endforeach()
endfunction()

# fj_unity_target(<target>): replaces the target's own .cpp files by batches.
function(fj_unity_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  if(NOT sources)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(kept)
  set(batched)
  foreach(source ${sources})
    if(source MATCHES "^\\$<")
      list(APPEND kept ${source})
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    set(alone FALSE)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE inSources)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE inBuild)
    if(NOT path MATCHES "\\.cpp$" OR NOT inSources OR inBuild)
      set(alone TRUE)
    else()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      if(relative IN_LIST FJ_UNITY_SKIP)
        set(alone TRUE)
      endif()
      foreach(property GENERATED SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS
                       COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES HEADER_FILE_ONLY)
        get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
        if(value)
          set(alone TRUE)
        endif()
      endforeach()
    endif()
    if(alone)
      list(APPEND kept ${path})
    else()
      list(APPEND batched ${path})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2 OR FJ_UNITY_BATCH LESS 2)
    return()
  endif()
  list(SORT batched)
  # Files that share their compile options share batches; the options are
  # named by their index in this list.
  set(groups)
  set(grouped)
  foreach(path ${batched})
    get_source_file_property(options ${path} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    get_source_file_property(unityGroup ${path} TARGET_DIRECTORY ${target} FJ_UNITY_GROUP)
    if(NOT unityGroup)
      set(unityGroup "")
    endif()
    string(REPLACE ";" "<sep>" key "in:${unityGroup}|with:${options}")
    list(FIND groups "${key}" group)
    if(group EQUAL -1)
      list(LENGTH groups group)
      list(APPEND groups "${key}")
    endif()
    list(APPEND grouped "${group}|${path}")
  endforeach()
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(folder ${binary_dir}/unity/${target})
  set(units)
  set(index 0)
  list(LENGTH groups groupCount)
  math(EXPR lastGroup "${groupCount} - 1")
  foreach(group RANGE ${lastGroup})
    list(GET groups ${group} key)
    string(REGEX REPLACE "^in:[^|]*\\|with:" "" key "${key}")
    string(REPLACE "<sep>" ";" options "${key}")
    set(text "")
    set(inBatch 0)
    set(members)
    foreach(entry ${grouped})
      if(NOT entry MATCHES "^${group}\\|")
        continue()
      endif()
      string(REGEX REPLACE "^[0-9]+\\|" "" path "${entry}")
      list(APPEND members ${path})
    endforeach()
    list(LENGTH members left)
    foreach(path ${members})
      file(RELATIVE_PATH relative ${folder} ${path})
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR inBatch "${inBatch} + 1")
      math(EXPR left "${left} - 1")
      if(inBatch EQUAL FJ_UNITY_BATCH OR left EQUAL 0)
        set(unit ${folder}/unity${index}.cpp)
        fj_unity_write(${unit} "${text}")
        if(options)
          set_source_files_properties(${unit} TARGET_DIRECTORY ${target}
                                      PROPERTIES COMPILE_OPTIONS "${options}")
        endif()
        list(APPEND units ${unit})
        math(EXPR index "${index} + 1")
        set(text "")
        set(inBatch 0)
      endif()
    endforeach()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${units})
endfunction()

# A batch's file is written only when its text changed, so that configuring
# again rebuilds nothing.
function(fj_unity_write path text)
  file(CONFIGURE OUTPUT ${path} @ONLY
       CONTENT "// Generated: one batch of sources, compiled as one unit.\n${text}")
endfunction()

# fj_unity_all(): batches the targets of this folder and every folder below;
# called once, after every folder has been added.
function(fj_unity_all)
  if(FJ_UNITY_BATCH LESS 2)
    return()
  endif()
  set(folders ${CMAKE_CURRENT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      fj_unity_target(${target})
    endforeach()
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()
