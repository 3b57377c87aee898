# Shared compiler settings and small helpers for modules, tests and benchmarks.

find_program(CORVE_CCACHE ccache)
if(CORVE_CCACHE)
  # Base directory and no hashed cwd: a fresh clone in another folder still hits the cache.
  set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CORVE_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

add_compile_options(-Wall -Wextra -Wpedantic
                    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")
if(CORVE_EXTRA_WARNINGS)
  # C files (the Wayland protocol code) take the same checks but the one that only C++ knows.
  add_compile_options(-Wshadow -Wconversion -Wsign-conversion $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
                      -Wdouble-promotion)
endif()
if(CORVE_WERROR)
  add_compile_options(-Werror)
endif()

if(CORVE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The sanitizers' default options, linked as an object into every target of this build (so into
  # the programs the tests start too, whatever ASAN_OPTIONS they are given): the runtime's own weak
  # default would win over an archive member.
  add_library(corve_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp)
  link_libraries(corve_sanitizer_defaults)
endif()

if(CORVE_TSAN)
  if(CORVE_SANITIZE)
    message(FATAL_ERROR "CORVE_TSAN and CORVE_SANITIZE cannot be combined")
  endif()
  # CORVE_TSAN also tells the run loop to show its hand-off between threads to the sanitizer,
  # which cannot see through Qt's (uninstrumented) event queue. GCC warns that it does not
  # instrument atomic_thread_fence; libstdc++ uses fences only where atomics follow. Inlined
  # differently under instrumentation, GCC 12 reports maybe-uninitialized members inside the
  # destructors of std::variant temporaries; the other builds keep that warning.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan -Wno-maybe-uninitialized)
  add_compile_definitions(CORVE_TSAN=1)
  add_link_options(-fsanitize=thread)
endif()

if(CORVE_SANITIZE OR CORVE_TSAN)
  # The sanitized builds hold some forty programs of several hundred MB each, most of it debug
  # information. Compressed, a program takes some 40 % less room, and a nearly full disk is less
  # likely to fail the build. The sanitizers, gdb and addr2line all read compressed sections.
  add_compile_options(-gz)
  add_link_options(-gz)
endif()

# Tests and benchmarks index pixels and tables with plain ints for readability: they keep the
# shadowing and destructor warnings but not the conversion ones.
function(corve_relax_conversions target)
  if(CORVE_EXTRA_WARNINGS)
    target_compile_options(${target} PRIVATE -Wno-conversion -Wno-sign-conversion -Wno-double-promotion)
  endif()
endfunction()

# Test binary of one module: every .cpp in DIR, GoogleTest main, each test registered with CTest.
#   corve_add_test(NAME kit_foundation_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/foundation/tests LIBS CorveKit)
# PROPERTIES adds CTest properties to each discovered test (TIMEOUT 900, RESOURCE_LOCK x, …).
function(corve_add_test)
  cmake_parse_arguments(T "" "NAME;DIR" "LIBS;SOURCES;PROPERTIES" ${ARGN})
  if(NOT CORVE_BUILD_TESTS OR CORVE_FUZZ)
    return()
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  list(APPEND _srcs ${T_SOURCES})
  if(NOT _srcs)
    return()
  endif()
  add_executable(${T_NAME} ${_srcs})
  corve_relax_conversions(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE CORVE_TEST_DATA_DIR="${T_DIR}")
  # No ALSA plugins, as scripts/test runs them, so that CTest run by hand gives the same results:
  # PipeWire's plugin leaks when no daemon answers, which LeakSanitizer reports for a test that
  # opens the sound device.
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${T_NAME} ENVIRONMENT_MODIFICATION ALSA_PLUGIN_DIR=set:/nonexistent
                       ${T_PROPERTIES})
endfunction()

# Benchmark binary of one module: every .cpp in DIR, linked with Google Benchmark's main.
function(corve_add_bench)
  cmake_parse_arguments(B "" "NAME;DIR" "LIBS;SOURCES" ${ARGN})
  if(NOT CORVE_BUILD_BENCH OR CORVE_FUZZ)
    return()
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${B_DIR}/*.cpp)
  list(APPEND _srcs ${B_SOURCES})
  if(NOT _srcs)
    return()
  endif()
  add_executable(${B_NAME} ${_srcs})
  corve_relax_conversions(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Each target exposes only its own folders: the include path of a target is a folder in the build
# tree holding links to exactly those folders, so "kit/model/Rule.hpp" resolves only for targets
# that link CorveKit. Include lines keep their full paths from the repository root.
#   corve_expose(CorveKit kit/model kit/engine kit/enforcement)
function(corve_expose target)
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(_folder IN LISTS ARGN)
    get_filename_component(_parent ${_root}/${_folder} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    if(IS_DIRECTORY ${_root}/${_folder} AND NOT IS_SYMLINK ${_root}/${_folder})
      # A folder of links an earlier exposure of its subfolders made: the folder's own link replaces
      # it (the links are removed, never what they lead to).
      file(REMOVE_RECURSE ${_root}/${_folder})
    endif()
    if(NOT IS_SYMLINK ${_root}/${_folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${_folder} ${_root}/${_folder} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${_root})
  else()
    target_include_directories(${target} PUBLIC ${_root})
  endif()
endfunction()
