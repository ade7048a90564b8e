# Helpers shared by every folder's CMakeLists.txt.
#
#   mirl_library(<name> SOURCES ... [DEPS ...])      static library, includes from the tree root
#   mirl_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT s])
#   mirl_bench(<name> SOURCES ... [DEPS ...])
#   mirl_fuzzer(<name> SOURCES ... [DEPS ...] [SEEDS ...])  libFuzzer program (clang only)
#   mirl_whole(<target>) -> generator expression that links a static library whole
#                           (keeps driver registrations that nothing references)

set(MIRL_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/../shared/testdata" CACHE PATH "Public test programs")
set(MIRL_FIXTURES_DIR "${PROJECT_SOURCE_DIR}/tests/fixtures")

# The folder libraries' precompiled header (the standard headers they share;
# cmake/pch/lib_pch.h), compiled with a library's flags, and its twin for the
# libraries that the command library's shared object takes in, which are
# position-independent: mirl_pic_library(<target>) switches a library to it.
add_library(mirl_lib_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/lib_pch.cpp)
target_link_libraries(mirl_lib_pch PRIVATE Threads::Threads)
target_precompile_headers(mirl_lib_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/lib_pch.h)
add_library(mirl_lib_pic_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/lib_pch.cpp)
target_link_libraries(mirl_lib_pic_pch PRIVATE Threads::Threads)
target_precompile_headers(mirl_lib_pic_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/lib_pch.h)
set_target_properties(mirl_lib_pic_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)

# MIRL_PCH=OFF reads the headers as text instead. A compiler cache shares
# objects between checkouts only then: a precompiled header differs from one
# checkout (and one compilation) to the next, and so does every object
# compiled against it. A clean build (CI) is faster with them.
function(mirl_use_lib_pch target)
  if(MIRL_PCH)
    target_precompile_headers(${target} REUSE_FROM mirl_lib_pch)
  endif()
endfunction()

function(mirl_pic_library target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(MIRL_PCH)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM mirl_lib_pic_pch)
  endif()
endfunction()

function(mirl_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  mirl_use_lib_pch(${name})
endfunction()

# The test programs' shared main (headless SDL drivers by default) and the
# folders the tests find their files in. Only these two files see the folders'
# absolute paths; every other test file names them through functions
# (tests/support/test_paths.h), so its compile command is the same in every
# checkout and a compiler cache shares its object between checkouts.
# Signal measurements (FFT, peak finding) for every test program: compiled
# once with the build's optimisation, which test bodies do not get.
add_library(mirl_test_signal STATIC ${PROJECT_SOURCE_DIR}/tests/sound/chips/signal.cpp)
target_include_directories(mirl_test_signal PUBLIC ${PROJECT_SOURCE_DIR})

add_library(mirl_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/test_paths.cpp)
target_link_libraries(mirl_test_main PUBLIC GTest::gtest mirl_test_signal)
target_include_directories(mirl_test_main PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(mirl_test_main PRIVATE
  MIRL_TESTDATA_PATH="${MIRL_TESTDATA_DIR}"
  MIRL_FIXTURES_PATH="${MIRL_FIXTURES_DIR}"
  MIRL_BINARY_PATH="${PROJECT_BINARY_DIR}")

# Test bodies are compiled without optimisation: they are mostly GoogleTest
# macros, whose code costs far more to optimise than it ever runs, and the
# code under test keeps the build type's own optimisation in its libraries.
# What a test loops over at length (signal analysis, fixture builders) lives
# in the support library, which is optimised.
set(MIRL_TEST_OPT -O0)

# One precompiled header (GoogleTest, the standard library, SDL) that every
# test program reuses. Its flags and definitions are those of a test program,
# so that the compiler accepts it for each of them: _REENTRANT, which SDL's
# flags define for the programs that use it, is defined for all (the C library
# only reads it as a synonym of what it does anyway).
set(MIRL_TEST_DEFS
  _REENTRANT
  "MIRL_TESTDATA_DIR=(::mirl_test_paths::testdata())"
  "MIRL_FIXTURES_DIR=(::mirl_test_paths::fixtures())"
  "MIRL_BINARY_DIR=(::mirl_test_paths::binary())")
add_library(mirl_test_pch OBJECT ${PROJECT_SOURCE_DIR}/tests/support/test_pch.cpp)
target_link_libraries(mirl_test_pch PRIVATE GTest::gtest Threads::Threads PkgConfig::SDL2)
target_include_directories(mirl_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(mirl_test_pch PRIVATE ${MIRL_TEST_DEFS})
target_compile_options(mirl_test_pch PRIVATE ${MIRL_TEST_OPT})
target_precompile_headers(mirl_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/test_pch.h)

# A test program is one ctest entry that runs all of its tests in one process
# (a process start costs more than most tests), named after the program.
# SHARDS n splits a long program into n entries that ctest runs side by side,
# each taking its share of the tests through GoogleTest's sharding
# (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX): every test runs in exactly one of
# them. COST (seconds) tells ctest to start the long ones first. TIMEOUT is
# for the whole entry.
function(mirl_test name)
  cmake_parse_arguments(A "NO_UNITY" "TIMEOUT;SHARDS;COST" "SOURCES;DEPS;LABELS" ${ARGN})
  # The program's test files (tests/.../*_test.cpp) compile as one unit
  # (cmake/unity_tests.cmake) unless MIRL_UNITY is off or the program says
  # NO_UNITY. A test file that opens a named namespace (one a header declares
  # too, say) cannot be wrapped in a namespace of its own and compiles on its
  # own, as does every other file the program lists (support code that
  # defines what a header declares). The files are looked at when cmake runs.
  set(test_files)
  set(other_files)
  foreach(source IN LISTS A_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    string(FIND "${path}" "${PROJECT_SOURCE_DIR}/tests/" at)
    set(wrappable OFF)
    if(at EQUAL 0 AND path MATCHES "_test\\.cpp$")
      file(STRINGS ${path} named REGEX "^[ \t]*namespace[ \t]+[A-Za-z_][A-Za-z_0-9:]*[ \t]*\\{")
      if(NOT named)
        set(wrappable ON)
      endif()
    endif()
    if(wrappable)
      list(APPEND test_files ${path})
    else()
      list(APPEND other_files ${source})
    endif()
  endforeach()
  list(LENGTH test_files count)
  if(MIRL_UNITY AND NOT A_NO_UNITY AND count GREATER 1)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity.cpp)
    add_custom_command(OUTPUT ${unit}
      COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DOUT=${unit} "-DSOURCES=${test_files}"
        -P ${PROJECT_SOURCE_DIR}/cmake/unity_tests.cmake
      DEPENDS ${test_files} ${PROJECT_SOURCE_DIR}/cmake/unity_tests.cmake
      VERBATIM)
    # The files come in as includes, so g++ takes their anonymous-namespace
    # fixtures for a header's and warns about each test class built on them.
    set_source_files_properties(${unit} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    add_executable(${name} ${unit} ${other_files})
  else()
    add_executable(${name} ${A_SOURCES})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # SDL for the shared header's sake (a program that calls none of it loads
  # none of it: programs link only the shared libraries they use).
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest mirl_test_main Threads::Threads PkgConfig::SDL2)
  target_compile_definitions(${name} PRIVATE ${MIRL_TEST_DEFS})
  target_compile_options(${name} PRIVATE ${MIRL_TEST_OPT})
  if(MIRL_PCH)
    target_compile_options(${name} PRIVATE -Winvalid-pch)
    target_precompile_headers(${name} REUSE_FROM mirl_test_pch)
  else()
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/test_pch.h)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 900)
  endif()
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  # The sanitizers slow the processor interpreters several times over.
  if(MIRL_TSAN OR MIRL_SANITIZE)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 4")
  endif()
  set(props TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(A_COST)
    math(EXPR cost "${A_COST} / ${A_SHARDS}")
    list(APPEND props COST ${cost})
  endif()
  if(A_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ${props})
  else()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}/${i} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name}/${i} PROPERTIES ${props}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  endif()
endfunction()

function(mirl_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  mirl_use_lib_pch(${name})
  target_compile_definitions(${name} PRIVATE
    MIRL_TESTDATA_DIR="${MIRL_TESTDATA_DIR}"
    MIRL_FIXTURES_DIR="${MIRL_FIXTURES_DIR}")
  # Benchmarks build the tests' fixtures at full optimisation: the same false
  # reports of GCC before 13 as in the tests, and at -O3 one more of that
  # family: a short literal assigned to a std::string member is "maybe
  # uninitialized" inside its own copy.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-maybe-uninitialized)
  endif()
endfunction()

function(mirl_whole target out_var)
  set(${out_var} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>" PARENT_SCOPE)
endfunction()

# A folder library made of every .cpp/.c file in the folder (and in the listed
# sub-folders that have no list file of their own), so that several people can
# add sources to one folder without editing its list file. An empty folder
# gives an interface library that links nothing.
function(mirl_folder_library name)
  cmake_parse_arguments(A "" "" "DEPS;SUBDIRS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(sub IN LISTS A_SUBDIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.c)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(A_DEPS)
      target_link_libraries(${name} PUBLIC ${A_DEPS})
    endif()
    mirl_use_lib_pch(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(A_DEPS)
      target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
  endif()
endfunction()

# Generates the C++ header of a FlatBuffers schema (a path below the source
# tree) into the build tree under the same path and makes the target build
# it first; the target's sources include it as "<dir>/<name>_generated.h".
find_program(MIRL_FLATC flatc REQUIRED)
function(mirl_flatbuffers_header target schema)
  get_filename_component(dir ${schema} DIRECTORY)
  get_filename_component(stem ${schema} NAME_WE)
  set(out_dir ${PROJECT_BINARY_DIR}/generated/${dir})
  set(header ${out_dir}/${stem}_generated.h)
  add_custom_command(OUTPUT ${header}
    COMMAND ${MIRL_FLATC} --cpp -o ${out_dir} ${PROJECT_SOURCE_DIR}/${schema}
    DEPENDS ${PROJECT_SOURCE_DIR}/${schema}
    COMMENT "flatc ${schema}")
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated)
endfunction()

# Assembles `.code16` sources (<source dir>/programs/<name>.s) with GNU as
# into flat images <binary dir>/programs/<name>.bin, built by `target`; the
# folder is returned in `out_dir`.
function(mirl_x86_programs target out_dir)
  set(program_dir ${CMAKE_CURRENT_BINARY_DIR}/programs)
  set(images)
  # A program may include another of the folder.
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/programs/*.s)
  foreach(name IN LISTS ARGN)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/programs/${name}.s)
    add_custom_command(OUTPUT ${program_dir}/${name}.bin
      COMMAND ${CMAKE_COMMAND} -E make_directory ${program_dir}
      COMMAND as --32 -I ${CMAKE_CURRENT_SOURCE_DIR}/programs -o ${program_dir}/${name}.o ${source}
      COMMAND ld -m elf_i386 -Ttext=0 --oformat=binary -o ${program_dir}/${name}.bin ${program_dir}/${name}.o
      DEPENDS ${source} ${sources}
      VERBATIM)
    list(APPEND images ${program_dir}/${name}.bin)
  endforeach()
  add_custom_target(${target} DEPENDS ${images})
  set(${out_dir} ${program_dir} PARENT_SCOPE)
endfunction()

# A libFuzzer program, fuzz_<name>, built only by clang (tools/fuzz.sh builds
# them in a folder of their own). SEEDS are its seed folders, relative to
# tests/fuzz. Every such program is listed with its seeds in
# <build>/fuzz_targets.txt ("name seed,seed" a line), which tools/fuzz.sh
# reads, so a new target is run without a second list to keep. A target with
# seed folders is also built, by any compiler, as fuzz_replay_<name>, which
# the test fuzz_replay_<name> runs over every input of those folders (the
# seeds and the inputs that once failed).
set(mirl_fuzzer_flags -fsanitize=fuzzer,address,undefined)
function(mirl_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;SEEDS" ${ARGN})
  if(A_SEEDS)
    set(folders)
    foreach(seed IN LISTS A_SEEDS)
      list(APPEND folders ${PROJECT_SOURCE_DIR}/tests/fuzz/${seed})
    endforeach()
    add_executable(fuzz_replay_${name} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp ${A_SOURCES})
    target_include_directories(fuzz_replay_${name} PRIVATE ${PROJECT_SOURCE_DIR})
    if(A_DEPS)
      target_link_libraries(fuzz_replay_${name} PRIVATE ${A_DEPS})
    endif()
    add_test(NAME fuzz_replay_${name} COMMAND fuzz_replay_${name} ${folders})
    set(timeout 300)
    if(MIRL_TSAN OR MIRL_SANITIZE)
      set(timeout 1200)
    endif()
    set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT ${timeout} LABELS fuzz_replay)
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES Clang)
    return()
  endif()
  add_executable(fuzz_${name} ${A_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(fuzz_${name} PRIVATE ${mirl_fuzzer_flags})
  target_link_options(fuzz_${name} PRIVATE ${mirl_fuzzer_flags})
  if(A_DEPS)
    target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS})
  endif()
  string(REPLACE ";" "," seeds "${A_SEEDS}")
  set_property(GLOBAL APPEND PROPERTY MIRL_FUZZERS "${name} ${seeds}")
endfunction()

function(mirl_write_fuzzer_list)
  get_property(fuzzers GLOBAL PROPERTY MIRL_FUZZERS)
  list(SORT fuzzers)
  list(JOIN fuzzers "\n" text)
  if(text)
    string(APPEND text "\n")
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/fuzz_targets.txt "${text}")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL mirl_write_fuzzer_list)
