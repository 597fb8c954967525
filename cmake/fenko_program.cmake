# Helpers that every program and every test of the suite is built with.
#
# fenko_group(GROUP)            builds GROUP/src/lib (when it has sources), every
#                               GROUP/src/bin/qzNAME.cpp and every GROUP/tests/*_test.cpp
# fenko_program(NAME GROUP ...) one program; extra libraries may follow
# fenko_add_tests(DIR LIBS...)  one test executable per DIR/*_test.cpp
# fenko_finish()                the list of programs for the suite-wide tests, install rules

set_property(GLOBAL PROPERTY FENKO_BUILT_PROGRAMS "")

function(fenko_lookup_program name out_command out_libs)
  set(${out_command} "-" PARENT_SCOPE)
  set(${out_libs} "" PARENT_SCOPE)
  foreach(entry IN LISTS FENKO_PROGRAMS)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 prog)
    if(prog STREQUAL name)
      list(GET fields 1 command)
      list(LENGTH fields n)
      set(libs "")
      if(n GREATER 2)
        list(GET fields 2 libs)
      endif()
      set(${out_command} "${command}" PARENT_SCOPE)
      set(${out_libs} "${libs}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${name} is not in cmake/programs.cmake")
endfunction()

function(fenko_program name group)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${group}/src/bin/${name}.cpp)
  fenko_lookup_program(${name} command libs)
  target_link_libraries(${name} PRIVATE fenko_platform ${ARGN})
  if(TARGET fenko_${group}_lib)
    target_link_libraries(${name} PRIVATE fenko_${group}_lib)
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
  foreach(src IN LISTS sources)
    get_filename_component(test_name ${src} NAME_WE)
    add_executable(${test_name} ${src})
    target_link_libraries(${test_name} PRIVATE ${ARGN} fenko_testing fenko_common fenko_irq_utils
                          fenko_platform GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${test_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Tests that attach loop devices or add zram devices share kernel objects
    # with every other such test: they never run at the same time.
    file(READ ${src} text)
    set(props LABELS unit)
    if(text MATCHES "LoopDevice|ZramDevice")
      set(props LABELS root RESOURCE_LOCK block_devices)
    endif()
    gtest_discover_tests(${test_name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${props} TIMEOUT 120)
  endforeach()
endfunction()

function(fenko_group group)
  set(dir ${CMAKE_SOURCE_DIR}/${group})
  if(NOT EXISTS ${dir})
    return()
  endif()
  file(GLOB lib_sources CONFIGURE_DEPENDS ${dir}/src/lib/*.cpp)
  if(lib_sources)
    add_library(fenko_${group}_lib STATIC ${lib_sources})
    target_include_directories(fenko_${group}_lib PUBLIC ${dir}/include ${dir}/src/lib)
    target_link_libraries(fenko_${group}_lib PUBLIC fenko_platform)
  endif()
  file(GLOB programs CONFIGURE_DEPENDS ${dir}/src/bin/qz*.cpp)
  foreach(src IN LISTS programs)
    get_filename_component(name ${src} NAME_WE)
    fenko_program(${name} ${group})
  endforeach()
  if(FENKO_TESTS AND EXISTS ${dir}/tests)
    set(libs "")
    if(TARGET fenko_${group}_lib)
      set(libs fenko_${group}_lib)
    endif()
    # The password checks' tests make hashes with the system's hashing library.
    if(group STREQUAL "login-utils")
      list(APPEND libs crypt)
    endif()
    fenko_add_tests(${dir}/tests ${libs})
  endif()
endfunction()

function(fenko_finish)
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
