# Our own targets build with warnings as errors; third-party headers come in as system includes.
function(lumivo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# lumivo_library(NAME SOURCES ... [LIBS ...]): a static library of our own code.
function(lumivo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  lumivo_warnings(${name})
endfunction()

# lumivo_test(NAME [KERNELS] SOURCES ... [LIBS ...]): a GoogleTest program registered with ctest.
# Every test runs with its own temporary LUMIVO_HOME and without a display. KERNELS registers the program
# twice, with the picture kernels on one thread and (names prefixed "2threads.") on two threads for every
# picture however small, so exact results are checked both ways.
# The thread count goes as an argument: a list of environment settings would be split into separate words on
# its way to ctest. The test main sets the display, camera and folders itself. The tests of the programs in
# LUMIVO_SANITIZE_TESTS are labelled "sanitize".
function(lumivo_test name)
  cmake_parse_arguments(ARG "KERNELS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumivo_test_support GTest::gtest GTest::gmock)
  lumivo_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels "")
  if(name IN_LIST LUMIVO_SANITIZE_TESTS)
    set(labels LABELS sanitize)
    if(TARGET sanitize_tests)
      add_dependencies(sanitize_tests ${name})
    endif()
  endif()
  if(ARG_KERNELS)
    gtest_discover_tests(${name} EXTRA_ARGS --kernel-threads=1
      PROPERTIES ${labels} DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name} TEST_PREFIX "2threads." EXTRA_ARGS --kernel-threads=2
      PROPERTIES ${labels} DISCOVERY_TIMEOUT 60)
  else()
    gtest_discover_tests(${name} PROPERTIES ${labels} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()


# Installation layout (GNUInstallDirs): programs in bin/, the program's own data in share/lumivo. A program
# decides that it runs installed by finding ../share/lumivo beside its bin/ folder (platform/core/AppFolder.h).
set(LUMIVO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/lumivo)

# lumivo_install_program(TARGET...): executables that an installation and the package put into bin/.
function(lumivo_install_program)
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
