# LUMIVO_SANITIZE: everything built with AddressSanitizer (with its leak check at exit) and
# UndefinedBehaviorSanitizer. Any finding ends the program with an error, so a test that meets one fails.
# Meant for a build folder of its own (scripts/test uses build-asan/).
option(LUMIVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(LUMIVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(LUMIVO_SANITIZER_DIR ${CMAKE_CURRENT_LIST_DIR}/sanitizers)
endif()

# The test programs scripts/test runs under the sanitizers: the core libraries' tests and the command line's,
# which run lumivo-cli itself. The window tests stay out, for the time their build and run would take. The
# target sanitize_tests builds just these; `ctest -L sanitize` runs them.
set(LUMIVO_SANITIZE_TESTS
  platform_tests formats_core_tests imaging_core_tests video_core_tests config_tests camera_core_tests
  printing_core_test workspace_core_tests
  cli_picture_test cli_folders_test cli_print_test cli_video_test cli_capture_test cli_scale_test)
add_custom_target(sanitize_tests)

# Gives every program of the build (the programs, the tests, the benchmarks) the sanitizers' settings and the
# suppressions for faults that belong to the libraries we use, so that a test run needs no environment of its
# own and the programs the tests start behave alike. Settings in ASAN_OPTIONS, LSAN_OPTIONS or UBSAN_OPTIONS
# still apply on top.
function(lumivo_sanitize_programs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${LUMIVO_SANITIZER_DIR}/SanitizerOptions.cpp)
      target_compile_definitions(${target} PRIVATE LUMIVO_SANITIZER_DIR="${LUMIVO_SANITIZER_DIR}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    lumivo_sanitize_programs(${subdir})
  endforeach()
endfunction()
