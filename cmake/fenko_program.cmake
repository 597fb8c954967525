# Helpers that every program and every test of the suite is built with.
#
# fenko_group(GROUP [LIBRARY NAME])
#                               builds GROUP/src/lib (when it has sources) as the library
#                               NAME (default fenko_GROUP_lib, headers in GROUP/include/GROUP/
#                               included as "GROUP/NAME.hpp"), every GROUP/src/bin/qzNAME.cpp
#                               and every GROUP/tests/*_test.cpp
# fenko_program(NAME GROUP ...) one program; extra libraries may follow
# fenko_add_tests(DIR LIBS...)  the tests DIR/*_test.cpp as one executable per kind (unit,
#                               device, slow) named OWNER_KIND_tests after DIR's parent folder,
#                               linked with LIBS, fenko_testing and fenko_platform only; the
#                               targets made are left in FENKO_TEST_TARGETS
# fenko_finish()                the list of programs for the suite-wide tests, install rules;
#                               stops the configure step when a folder */src/bin belongs to
#                               no group named in the top CMakeLists.txt
#
# A group whose library or tests use another library of the suite names it in
# FENKO_GROUP_LIBRARIES, one whose tests alone need a system library in
# FENKO_GROUP_TEST_LIBRARIES (cmake/programs.cmake).

set_property(GLOBAL PROPERTY FENKO_BUILT_PROGRAMS "")
set_property(GLOBAL PROPERTY FENKO_GROUPS "")

# The fields of the row of the table named TABLE (a list of "key|field|..."
# texts) whose first field is KEY, as a list in OUT; empty when there is none.
function(fenko_table_row table key out)
  set(${out} "" PARENT_SCOPE)
  foreach(entry IN LISTS ${table})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 first)
    if(first STREQUAL key)
      set(${out} "${fields}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(fenko_lookup_program name out_command out_libs)
  fenko_table_row(FENKO_PROGRAMS ${name} fields)
  if(NOT fields)
    message(FATAL_ERROR "${name} is not in cmake/programs.cmake")
  endif()
  list(GET fields 1 command)
  set(libs "")
  list(LENGTH fields n)
  if(n GREATER 2)
    list(GET fields 2 libs)
  endif()
  set(${out_command} "${command}" PARENT_SCOPE)
  set(${out_libs} "${libs}" PARENT_SCOPE)
endfunction()

function(fenko_program name group)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${group}/src/bin/${name}.cpp)
  fenko_lookup_program(${name} command libs)
  target_link_libraries(${name} PRIVATE fenko_platform ${ARGN})
  get_property(group_lib GLOBAL PROPERTY FENKO_LIBRARY_${group})
  if(group_lib)
    target_link_libraries(${name} PRIVATE ${group_lib})
  endif()
  # The extra libraries come after the group library, which may be what calls them.
  target_link_libraries(${name} PRIVATE ${libs})
  if(NOT command STREQUAL "-")
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${FENKO_COMMANDS_DIR}
      COMMAND ${CMAKE_COMMAND} -E create_symlink ../bin/${name} ${FENKO_COMMANDS_DIR}/${command}
      VERBATIM)
  endif()
  set_property(GLOBAL APPEND PROPERTY FENKO_BUILT_PROGRAMS "${name}|${command}")
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

function(fenko_add_tests dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  get_filename_component(owner ${dir} DIRECTORY)
  get_filename_component(owner ${owner} NAME)
  # One executable per kind of test, each test still a test of its own (one
  # executable per file meant linking the testing library and its debug
  # information some two hundred times).
  #   unit    everything else
  #   device  *_device_test.cpp: tests that use real kernel devices (loop and
  #           zram devices); they share kernel objects with every other such
  #           test and never run at the same time
  #   slow    *_slow_test.cpp: tests that wait out a time-out of the system's
  #           own (a lock held elsewhere); labelled, so a quick run can leave
  #           them out
  set(unit_sources "")
  set(device_sources "")
  set(slow_sources "")
  foreach(src IN LISTS sources)
    if(src MATCHES "_device_test\\.cpp$")
      list(APPEND device_sources ${src})
    elseif(src MATCHES "_slow_test\\.cpp$")
      list(APPEND slow_sources ${src})
    else()
      list(APPEND unit_sources ${src})
    endif()
  endforeach()
  set(targets "")
  foreach(kind unit device slow)
    if(NOT ${kind}_sources)
      continue()
    endif()
    set(target ${owner}_${kind}_tests)
    add_executable(${target} ${${kind}_sources})
    target_link_libraries(${target} PRIVATE ${ARGN} fenko_testing fenko_platform
                          GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # The test files themselves are built for a quick build: they were most
    # of its time, and their speed is not what they measure. The programs and
    # libraries they check keep the build type's options.
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
    if(kind STREQUAL "device")
      set(props LABELS root RESOURCE_LOCK block_devices)
    else()
      set(props LABELS ${kind})
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${props} TIMEOUT 120)
    list(APPEND targets ${target})
  endforeach()
  # For a caller that gives its tests more (testing/ gives its own probe).
  set(FENKO_TEST_TARGETS ${targets} PARENT_SCOPE)
endfunction()

function(fenko_group_uses group out)
  fenko_table_row(FENKO_GROUP_LIBRARIES ${group} fields)
  set(libs "")
  list(LENGTH fields n)
  if(n GREATER 1)
    list(GET fields 1 libs)
    string(REPLACE " " ";" libs "${libs}")
  endif()
  set(${out} "${libs}" PARENT_SCOPE)
endfunction()

function(fenko_group group)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIBRARY" "")
  set_property(GLOBAL APPEND PROPERTY FENKO_GROUPS ${group})
  set(dir ${CMAKE_SOURCE_DIR}/${group})
  if(NOT EXISTS ${dir})
    return()
  endif()
  set(lib fenko_${group}_lib)
  if(arg_LIBRARY)
    set(lib ${arg_LIBRARY})
  endif()
  fenko_group_uses(${group} uses)
  file(GLOB lib_sources CONFIGURE_DEPENDS ${dir}/src/lib/*.cpp)
  set(test_libs ${uses})
  if(lib_sources)
    add_library(${lib} STATIC ${lib_sources})
    target_include_directories(${lib} PUBLIC ${dir}/include)
    target_link_libraries(${lib} PUBLIC ${uses} fenko_platform)
    set_property(GLOBAL PROPERTY FENKO_LIBRARY_${group} ${lib})
    set(test_libs ${lib})
  endif()
  file(GLOB programs CONFIGURE_DEPENDS ${dir}/src/bin/qz*.cpp)
  foreach(src IN LISTS programs)
    get_filename_component(name ${src} NAME_WE)
    fenko_program(${name} ${group})
  endforeach()
  if(FENKO_TESTS AND EXISTS ${dir}/tests)
    fenko_table_row(FENKO_GROUP_TEST_LIBRARIES ${group} fields)
    if(fields)
      list(GET fields 1 extra)
      string(REPLACE " " ";" extra "${extra}")
      list(APPEND test_libs ${extra})
    endif()
    fenko_add_tests(${dir}/tests ${test_libs})
  endif()
endfunction()

function(fenko_finish)
  # A program folder of a group that is not in the group list would be
  # skipped without a word: stop instead.
  get_property(groups GLOBAL PROPERTY FENKO_GROUPS)
  file(GLOB bin_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/*/src/bin)
  foreach(bin_dir IN LISTS bin_dirs)
    file(GLOB programs ${bin_dir}/*.cpp)
    get_filename_component(group_dir ${bin_dir} DIRECTORY)
    get_filename_component(group_dir ${group_dir} DIRECTORY)
    get_filename_component(group ${group_dir} NAME)
    if(programs AND NOT group IN_LIST groups)
      message(FATAL_ERROR "${group}/src/bin holds programs, but the group ${group} is not in "
                          "the group list of the top CMakeLists.txt")
    endif()
  endforeach()

  get_property(built GLOBAL PROPERTY FENKO_BUILT_PROGRAMS)
  list(SORT built)
  set(lines "")
  foreach(entry IN LISTS built)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 prog)
    list(GET fields 1 command)
    string(APPEND lines "{\"${prog}\", \"${command}\"},\n")
  endforeach()
  # Read by the suite-wide tests: every program that has been built.
  file(WRITE ${CMAKE_BINARY_DIR}/generated/fenko_programs.inc.tmp "${lines}")
  configure_file(${CMAKE_BINARY_DIR}/generated/fenko_programs.inc.tmp
                 ${CMAKE_BINARY_DIR}/generated/fenko_programs.inc COPYONLY)

  # The command names go to a directory of their own that is never on the
  # default PATH, so installing never shadows the machine's tools.
  set(links_dir "libexec/fenko/commands")
  foreach(entry IN LISTS built)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 prog)
    list(GET fields 1 command)
    if(NOT command STREQUAL "-")
      install(CODE "
        set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${links_dir}\")
        file(MAKE_DIRECTORY \"\${dest}\")
        file(CREATE_LINK \"../../../bin/${prog}\" \"\${dest}/${command}\" SYMBOLIC)
      ")
    endif()
  endforeach()
endfunction()
