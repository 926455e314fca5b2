# Shared build rules: warnings, sanitizers and the one-folder-one-library convention.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

set(VELMORA_WARNINGS -Wall -Wextra)
# GCC 12 at -O2 reports impossible overlaps inside std::string's own appends (GCC bug 105329);
# the warning says nothing about our code there, and later compilers no longer give it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VELMORA_WARNINGS -Wno-restrict)
endif()
if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELMORA_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VELMORA_FUZZ needs clang")
endif()

# Coverage for the fuzzers' guidance, only in the code they reach: the game's libraries and the
# fuzz targets. Tests, tools and benchmarks never run under libFuzzer and would only compile slower.
function(velmora_fuzz_coverage target)
  if(VELMORA_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# Under the sanitizers the optimiser spent most of a test file's compile time on test bodies that
# run once; the code under test keeps the build type's optimisation (its libraries and the test
# support libraries are compiled as usual).
function(velmora_unoptimised_test_code target)
  if(VELMORA_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# Where the asset builders put packaged packs; the game reads them from here when run from the build.
set(VELMORA_ASSET_DIR "${CMAKE_BINARY_DIR}/share/velmora" CACHE INTERNAL "")
file(MAKE_DIRECTORY "${VELMORA_ASSET_DIR}")

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE ${VELMORA_WARNINGS})
endfunction()

# GoogleTest and the standard headers most test files include, parsed once per test executable of
# several files rather than once per file. Not with a compiler launcher: ccache would need settings
# of its own to reuse the files that use them, and the fresh build CI makes has none.
function(velmora_test_headers target)
  list(LENGTH ARGN files)
  if(VELMORA_SANITIZE AND files GREATER 2 AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <filesystem> <fstream> <functional>
      <map> <memory> <sstream> <string> <vector>)
  endif()
endfunction()

# velmora_library(<name> [DEPS <targets...>])
# DEPS may name libraries of folders that do not exist yet as $<TARGET_NAME_IF_EXISTS:name>.
# One static library from every .cpp of the calling folder; the folder is its public include path.
# The library joins the list the game executable links.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    velmora_warnings(${name})
    velmora_fuzz_coverage(${name})
  else()
    # A folder with headers only (or none yet) still gives a target others can link.
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMORA_LIBRARIES ${name})
endfunction()

# velmora_test(<name> [DEPS <targets...>])
# One GoogleTest executable from every .cpp of the calling folder, registered with CTest.
# Tests that need the source tree get it as a compile definition of their own (a second
# variable in ENVIRONMENT would be split off by the discovery and never reach the test).
function(velmora_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  velmora_warnings(${name})
  velmora_unoptimised_test_code(${name})
  velmora_test_headers(${name} ${sources})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VELMORA_ASSET_DIR=${VELMORA_ASSET_DIR}")
endfunction()

# Every program that a folder below tests/ builds, through velmora_test or its own add_executable,
# carries the tests' sanitizer defaults in a sanitizer build: as an object of the program itself,
# since the runtime's weak default would keep an archive's unread.
function(velmora_test_programs_in dir)
  if(NOT VELMORA_SANITIZE)
    return()
  endif()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/sanitizer/SanitizerDefaults.cpp")
    endif()
  endforeach()
endfunction()

# The game's picture tests of a folder once more in each language but English: each test program of
# a folder below tests/Game with references runs with VELMORA_TEST_LANGUAGE set (cmake/TextFitRun.cmake),
# and the run fails on a picture whose texts do not fit their boxes. Label "texts_fit".
function(velmora_text_fit_runs_in dir)
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}/tests" "${dir}")
  if(NOT IS_DIRECTORY "${dir}/references" OR NOT folder MATCHES "^Game/")
    return()
  endif()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    foreach(language ru de tr pt)
      add_test(NAME ${target}.texts_fit_${language}
        COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${target}>" -DLANGUAGE=${language} -DFOLDER=${folder}
                "-DREPORT=${CMAKE_BINARY_DIR}/texts_fit/${target}_${language}.txt"
                -P "${CMAKE_SOURCE_DIR}/cmake/TextFitRun.cmake")
      set_tests_properties(${target}.texts_fit_${language} PROPERTIES
        ENVIRONMENT "VELMORA_ASSET_DIR=${VELMORA_ASSET_DIR}" LABELS texts_fit)
    endforeach()
  endforeach()
endfunction()

# velmora_benchmark(<name> [DEPS <targets...>])
# With VELMORA_BENCH off and VELMORA_BENCH_CHECK on (the test build), <name> is only compiled, as an
# object library: a change that breaks a benchmark's code still fails the build, and nothing is
# linked or run.
function(velmora_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(VELMORA_BENCH)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  else()
    add_library(${name} OBJECT ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    velmora_unoptimised_test_code(${name})
  endif()
  velmora_warnings(${name})
endfunction()

# System libraries, as imported targets any folder may link: Sys::<name>.
foreach(pair
    "SDL2=sdl2" "EGL=egl" "GLESv2=glesv2" "CURL=libcurl" "OpenAL=openal" "SndFile=sndfile"
    "Secret=libsecret-1" "Notify=libnotify" "PNG=libpng" "JPEG=libjpeg" "Minizip=minizip"
    "ZLIB=zlib" "Freetype=freetype2" "ICU=icu-uc;icu-i18n" "Crypto=libcrypto" "TinyXML2=tinyxml2"
    "Httplib=cpp-httplib")
  string(REPLACE "=" ";" kv "${pair}")
  list(GET kv 0 alias)
  list(SUBLIST kv 1 -1 modules)
  pkg_check_modules(VELMORA_PKG_${alias} REQUIRED IMPORTED_TARGET GLOBAL ${modules})
  add_library(Sys::${alias} ALIAS PkgConfig::VELMORA_PKG_${alias})
endforeach()
find_package(nlohmann_json REQUIRED)
add_library(Sys::JSON ALIAS nlohmann_json::nlohmann_json)
add_library(Sys::UTF8 INTERFACE IMPORTED GLOBAL)
target_include_directories(Sys::UTF8 INTERFACE /usr/include/utf8cpp)
