# Shared helpers for the module CMakeLists files.
#
#   zv_add_library(name SOURCES ... [LIBS ...])
#       A static library. Sources named *_win32.* build only for Windows,
#       *_posix.* only elsewhere, so a platform layer lists both.
#   zv_add_test(name SOURCES ... [LIBS ...] [LABELS ...] [WIN32_ONLY] [NATIVE_ONLY]
#               [TIMEOUT s])
#       A GoogleTest program and its ctest entry. It gets the label "native"
#       in the host build and "wine" in the Windows build (where ctest runs it
#       through Wine); add "gui" when it needs a display, "peer" when it
#       starts a real server, "tsan" when it runs threads side by side (the
#       ThreadSanitizer tree, -DZV_SANITIZE=thread, builds and runs only those).
#   zv_add_fuzzer(name SOURCES ... [LIBS ...])
#       A libFuzzer target; built only in the fuzz tree. Its seed corpus is
#       fuzz/corpus/<name>/.
#   zv_add_benchmark(name SOURCES ... [LIBS ...])
#       A Google Benchmark program in the host build.
#   zv_version_resource(target DESCRIPTION text FILENAME name [DLL])
#       Gives a Windows program or DLL the project's version resource.

set(ZV_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# Rebuilds of unchanged sources come from the compiler cache when there is one.
find_program(ZV_CCACHE ccache)
if(ZV_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZV_CCACHE})
endif()

if(WIN32)
  set(ZV_PLATFORM win32)
  # UNICODE: the generic names of the system's calls are the wide ones; text
  # reaches them through lib/win's conversions (see docs/ARCHITECTURE.md).
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501 UNICODE _UNICODE)
  # One self-contained executable: no MinGW runtime DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
else()
  set(ZV_PLATFORM posix)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# The version header every build can include as "zavirev_version.h".
configure_file(${ZV_ROOT}/res/version.h.in ${CMAKE_BINARY_DIR}/generated/zavirev_version.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)

if(ZV_RELEASE)
  # What we ship: optimised, no symbols, and the same bytes from any
  # checkout or build directory (no paths, no link time stamp).
  file(REAL_PATH ${ZV_ROOT} _zv_root_real)
  add_compile_options(-ffile-prefix-map=${_zv_root_real}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
  add_link_options(-s)
  if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()

if(ZV_SANITIZE STREQUAL "thread")
  # ThreadSanitizer: scripts/test builds and runs only the tests labelled
  # "tsan" here (the ones that run workers side by side; tsan_tests.txt).
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(ZV_TSAN ON)
elseif(ZV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

macro(zv_add_module_dirs)
  foreach(top ${ARGN})
    file(GLOB _zv_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${ZV_ROOT}/${top}/*)
    list(SORT _zv_dirs)
    foreach(dir ${_zv_dirs})
      if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
        file(RELATIVE_PATH _zv_rel ${ZV_ROOT} ${dir})
        add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/${_zv_rel})
      endif()
    endforeach()
    if(EXISTS ${ZV_ROOT}/${top}/CMakeLists.txt)
      add_subdirectory(${ZV_ROOT}/${top} ${CMAKE_BINARY_DIR}/${top})
    endif()
  endforeach()
endmacro()

# Drops the sources that belong to the other platform.
function(zv_platform_sources out)
  set(kept)
  foreach(src ${ARGN})
    if(WIN32 AND src MATCHES "_posix\\.[a-z]+$")
      continue()
    endif()
    if(NOT WIN32 AND src MATCHES "_win32\\.[a-z]+$")
      continue()
    endif()
    list(APPEND kept ${src})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

function(zv_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  zv_platform_sources(srcs ${A_SOURCES})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${ZV_ROOT})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# The resource compiler reports no included files: a test's own resource
# script is made to depend on every script, picture and id header of the
# program's resources it may include, so a changed dialog rebuilds it.
function(zv_resource_depends)
  foreach(src ${ARGN})
    if(src MATCHES "\\.rc$")
      file(GLOB_RECURSE _zv_rc_inputs CONFIGURE_DEPENDS
        ${ZV_ROOT}/res/*.rc ${ZV_ROOT}/res/*.bmp ${ZV_ROOT}/res/*.ico)
      file(GLOB _zv_rc_ids CONFIGURE_DEPENDS ${ZV_ROOT}/app/*/*_ids.h)
      get_source_file_property(_zv_rc_own ${src} OBJECT_DEPENDS)
      if(NOT _zv_rc_own)
        set(_zv_rc_own "")
      endif()
      set_source_files_properties(${src} PROPERTIES OBJECT_DEPENDS "${_zv_rc_own};${_zv_rc_inputs};${_zv_rc_ids}")
    endif()
  endforeach()
endfunction()

function(zv_add_test name)
  cmake_parse_arguments(A "WIN32_ONLY;NATIVE_ONLY" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(ZV_FUZZ)
    return()
  endif()
  if(A_WIN32_ONLY AND NOT WIN32)
    return()
  endif()
  if(A_NATIVE_ONLY AND WIN32)
    return()
  endif()
  zv_platform_sources(srcs ${A_SOURCES})
  zv_resource_depends(${srcs})
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${ZV_ROOT})
  add_test(NAME ${name} COMMAND ${name})
  if(ZV_TSAN AND "tsan" IN_LIST A_LABELS)
    set_property(GLOBAL APPEND PROPERTY ZV_TSAN_TESTS ${name})
  endif()
  if(WIN32)
    set(labels wine ${A_LABELS})
  else()
    set(labels native ${A_LABELS})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "ZV_SOURCE_DIR=${ZV_ROOT};ZV_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if("gui" IN_LIST A_LABELS)
    # Windows on one display take focus and activation from each other (a
    # popup menu closes when another program's window comes forward), so
    # GUI tests take turns; the others still run beside them.
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK zavirev_display)
  endif()
endfunction()

function(zv_add_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZV_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_include_directories(${name} PRIVATE ${ZV_ROOT})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY ZV_FUZZERS ${name})
endfunction()

function(zv_add_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(WIN32 OR ZV_FUZZ OR ZV_SANITIZE)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: ${name} skipped")
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${ZV_ROOT})
endfunction()

function(zv_version_resource target)
  cmake_parse_arguments(A "DLL" "DESCRIPTION;FILENAME" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  enable_language(RC)
  if(A_DLL)
    set(type VFT_DLL)
  else()
    set(type VFT_APP)
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "#define ZV_FILE_DESCRIPTION \"${A_DESCRIPTION}\"
#define ZV_ORIGINAL_FILENAME \"${A_FILENAME}\"
#define ZV_FILE_TYPE ${type}
#include \"${ZV_ROOT}/res/version.rc\"
")
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS
    ${ZV_ROOT}/res/version.rc ${CMAKE_BINARY_DIR}/generated/zavirev_version.h)
endfunction()
