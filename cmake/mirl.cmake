# Helpers shared by every folder's CMakeLists.txt.
#
#   mirl_library(<name> SOURCES ... [DEPS ...])      static library, includes from the tree root
#   mirl_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT s] [SHARDS n] [COST s] [OWN_PROGRAM])
#   mirl_test_defines(<name> DEFS ...) / mirl_test_needs(<name> TARGETS ...)
#   mirl_bench(<name> SOURCES ... [DEPS ...] [OWN_PROGRAM])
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
target_link_libraries(mirl_test_main PUBLIC GTest::gtest mirl_test_signal PRIVATE mirl_cmdlib mirl_platform)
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

# The area program that a call of the calling folder joins: <kind>_<area>
# (test_sound, bench_drivers), the area being the first folder below `root`.
# The kind's first call has `finish` build the programs once every list file
# has been read.
function(mirl_join_area_program kind root finish out_var)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/${root} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" area "${folder}")
  string(TOLOWER ${kind} prefix)
  set(program ${prefix}_${area})
  get_property(programs GLOBAL PROPERTY MIRL_${kind}_AREA_PROGRAMS)
  if(NOT programs)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ${finish})
  endif()
  if(NOT program IN_LIST programs)
    set_property(GLOBAL APPEND PROPERTY MIRL_${kind}_AREA_PROGRAMS ${program})
  endif()
  set(${out_var} ${program} PARENT_SCOPE)
endfunction()

# The tests of one area of the tree (tests/drivers, tests/sound, tests/cpu,
# ...) are one program, test_<area>: a test program costs a link against the
# large folder libraries, and each compiled unit of tests seconds of loading
# GoogleTest's precompiled header, so the mirl_test calls of an area's
# folders join one program, made once every list file has been read, whose
# test files compile in a few large units (cmake/unity_tests.cmake). Each
# call's SHARDS, COST and LABELS add up, the largest TIMEOUT holds;
# mirl_test_defines and mirl_test_needs give a call's compile definitions and
# build dependencies (a definition must mean the same for every call of the
# area). A call with OWN_PROGRAM stays a program of its own under its own
# name: the processor exercisers, which run for minutes and are picked out by
# name, and programs that replace a library's function with a stand-in.
#
# A program is one ctest entry that runs all of its tests in one process (a
# process start costs more than most tests), named after the program.
# SHARDS n splits a long program into n entries that ctest runs side by side,
# each taking its share of the tests through GoogleTest's sharding
# (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX): every test runs in exactly one of
# them. COST (seconds) tells ctest to start the long ones first. TIMEOUT is
# for each entry.
function(mirl_test name)
  cmake_parse_arguments(A "NO_UNITY;OWN_PROGRAM" "TIMEOUT;SHARDS;COST" "SOURCES;DEPS;LABELS" ${ARGN})
  if(A_OWN_PROGRAM OR A_NO_UNITY)
    set(own ${name} SOURCES ${A_SOURCES} DEPS ${A_DEPS} LABELS ${A_LABELS})
    foreach(key TIMEOUT SHARDS COST)
      if(A_${key})
        list(APPEND own ${key} ${A_${key}})
      endif()
    endforeach()
    if(A_NO_UNITY)
      list(APPEND own NO_UNITY)
    endif()
    mirl_test_program(${own})
    set_property(GLOBAL PROPERTY MIRL_TEST_OWN_${name} ON)
    return()
  endif()
  mirl_join_area_program(TEST tests mirl_finish_area_tests program)
  set(sources)
  foreach(source IN LISTS A_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    list(APPEND sources ${path})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MIRL_TEST_${program}_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY MIRL_TEST_${program}_DEPS ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY MIRL_TEST_${program}_LABELS ${A_LABELS})
  if(NOT A_SHARDS)
    set(A_SHARDS 0)  # a short file: a share of an entry (see below)
  endif()
  if(NOT A_COST)
    set(A_COST 0)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 0)
  endif()
  set_property(GLOBAL APPEND PROPERTY MIRL_TEST_${program}_SHARDS ${A_SHARDS})
  set_property(GLOBAL APPEND PROPERTY MIRL_TEST_${program}_COSTS ${A_COST})
  set_property(GLOBAL APPEND PROPERTY MIRL_TEST_${program}_TIMEOUTS ${A_TIMEOUT})
  set_property(GLOBAL PROPERTY MIRL_TEST_PROGRAM_OF_${name} ${program})
endfunction()

# Compile definitions and build dependencies of a mirl_test call, on the
# program it belongs to.
function(mirl_test_defines name)
  get_property(own GLOBAL PROPERTY MIRL_TEST_OWN_${name})
  get_property(program GLOBAL PROPERTY MIRL_TEST_PROGRAM_OF_${name})
  if(own)
    target_compile_definitions(${name} PRIVATE ${ARGN})
  elseif(program)
    set_property(GLOBAL APPEND PROPERTY MIRL_TEST_${program}_DEFINES ${ARGN})
  else()
    message(FATAL_ERROR "mirl_test_defines: no test ${name}")
  endif()
endfunction()

function(mirl_test_needs name)
  get_property(own GLOBAL PROPERTY MIRL_TEST_OWN_${name})
  get_property(program GLOBAL PROPERTY MIRL_TEST_PROGRAM_OF_${name})
  if(own)
    add_dependencies(${name} ${ARGN})
  elseif(program)
    set_property(GLOBAL APPEND PROPERTY MIRL_TEST_${program}_NEEDS ${ARGN})
  else()
    message(FATAL_ERROR "mirl_test_needs: no test ${name}")
  endif()
endfunction()

# Run once every list file has been read: each area's program from the calls
# it collected.
function(mirl_finish_area_tests)
  get_property(programs GLOBAL PROPERTY MIRL_TEST_AREA_PROGRAMS)
  foreach(program IN LISTS programs)
    foreach(key SOURCES DEPS LABELS SHARDS COSTS TIMEOUTS DEFINES NEEDS)
      get_property(${key} GLOBAL PROPERTY MIRL_TEST_${program}_${key})
    endforeach()
    list(REMOVE_DUPLICATES SOURCES)
    list(REMOVE_DUPLICATES DEPS)
    list(REMOVE_DUPLICATES DEFINES)
    # A definition may be given by several calls, but only with one value.
    set(seen)
    foreach(def IN LISTS DEFINES)
      string(REGEX REPLACE "=.*" "" macro "${def}")
      if(macro IN_LIST seen)
        message(FATAL_ERROR "${program}: ${macro} is defined with two values")
      endif()
      list(APPEND seen ${macro})
    endforeach()
    # Calls that ask for shards get them; the short files of the rest share
    # an entry per MIRL_TEST_FILES_PER_SHARD of them, so that a process start
    # is not paid for every file.
    set(shards 0)
    set(short 0)
    foreach(n IN LISTS SHARDS)
      if(n EQUAL 0)
        math(EXPR short "${short} + 1")
      endif()
      math(EXPR shards "${shards} + ${n}")
    endforeach()
    math(EXPR shards "${shards} + (${short} + ${MIRL_TEST_FILES_PER_SHARD} - 1) / ${MIRL_TEST_FILES_PER_SHARD}")
    set(cost 0)
    foreach(n IN LISTS COSTS)
      math(EXPR cost "${cost} + ${n}")
    endforeach()
    set(timeout 0)
    foreach(n IN LISTS TIMEOUTS)
      if(n GREATER timeout)
        set(timeout ${n})
      endif()
    endforeach()
    string(REGEX REPLACE "^test_" "" area ${program})
    set(args ${program} SOURCES ${SOURCES} DEPS ${DEPS} SHARDS ${shards}
      OUTPUT_DIR ${PROJECT_BINARY_DIR}/tests/${area})
    if(LABELS)
      list(REMOVE_DUPLICATES LABELS)
      list(APPEND args LABELS ${LABELS})
    endif()
    if(cost GREATER 0)
      list(APPEND args COST ${cost})
    endif()
    if(timeout GREATER 0)
      list(APPEND args TIMEOUT ${timeout})
    endif()
    mirl_test_program(${args})
    if(DEFINES)
      target_compile_definitions(${program} PRIVATE ${DEFINES})
    endif()
    if(NEEDS)
      list(REMOVE_DUPLICATES NEEDS)
      add_dependencies(${program} ${NEEDS})
    endif()
  endforeach()
endfunction()

# One test program and its ctest entries, its binary in OUTPUT_DIR (the
# calling folder's binary folder by default).
#
# The program's test files (tests/.../*_test.cpp) compile together, in units
# of about MIRL_TEST_UNIT_LINES lines each (cmake/unity_tests.cmake), unless
# MIRL_UNITY is off or the program says NO_UNITY. A test file that opens a
# named namespace (one a header declares too, say) cannot be wrapped in a
# namespace of its own and compiles on its own, as does every other file the
# program lists (support code that defines what a header declares). The files
# are looked at when cmake runs.
#
# Each entry runs in a working folder of its own: entries of one program run
# side by side, and a test may leave files where it runs.
set(MIRL_TEST_UNIT_LINES 6000 CACHE STRING "Lines of test files compiled as one unit")
set(MIRL_TEST_FILES_PER_SHARD 4 CACHE STRING "Test files of an area without shards of their own that share one ctest entry")
# An executable whose files under <prefix> matching <pattern> (that open no
# named namespace) compile in units of about MIRL_TEST_UNIT_LINES lines
# (cmake/unity_tests.cmake), each file in a namespace of its own; the other
# files compile alone.
function(mirl_unity_executable name out_dir prefix pattern)
  set(unit_files)
  set(other_files)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    string(FIND "${path}" "${prefix}" at)
    set(wrappable OFF)
    if(at EQUAL 0 AND path MATCHES "${pattern}")
      file(STRINGS ${path} named REGEX "^[ \t]*namespace[ \t]+[A-Za-z_][A-Za-z_0-9:]*[ \t]*\\{")
      if(NOT named)
        set(wrappable ON)
      endif()
    endif()
    if(wrappable)
      list(APPEND unit_files ${path})
    else()
      list(APPEND other_files ${path})
    endif()
  endforeach()
  list(LENGTH unit_files count)
  if(NOT MIRL_UNITY OR count LESS 2)
    add_executable(${name} ${ARGN})
    return()
  endif()
  # Units of whole files in the order given (a folder's files stay
  # together), each closed once it holds MIRL_TEST_UNIT_LINES lines.
  set(units)
  set(batch)
  set(lines 0)
  list(APPEND unit_files "")  # closes the last unit
  foreach(path IN LISTS unit_files)
    if(path)
      file(STRINGS ${path} text)
      list(LENGTH text n)
      list(APPEND batch ${path})
      math(EXPR lines "${lines} + ${n}")
    endif()
    if(batch AND (NOT path OR lines GREATER_EQUAL MIRL_TEST_UNIT_LINES))
      list(LENGTH units index)
      set(unit ${out_dir}/${name}_unity${index}.cpp)
      add_custom_command(OUTPUT ${unit}
        COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DOUT=${unit} "-DSOURCES=${batch}"
          -P ${PROJECT_SOURCE_DIR}/cmake/unity_tests.cmake
        DEPENDS ${batch} ${PROJECT_SOURCE_DIR}/cmake/unity_tests.cmake
        VERBATIM)
      list(APPEND units ${unit})
      set(batch)
      set(lines 0)
    endif()
  endforeach()
  # The files come in as includes, so g++ takes their anonymous-namespace
  # fixtures for a header's and warns about each class built on them.
  set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  add_executable(${name} ${units} ${other_files})
endfunction()

function(mirl_test_program name)
  cmake_parse_arguments(A "NO_UNITY" "TIMEOUT;SHARDS;COST;OUTPUT_DIR" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT A_OUTPUT_DIR)
    set(A_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(A_NO_UNITY)
    add_executable(${name} ${A_SOURCES})
  else()
    mirl_unity_executable(${name} ${A_OUTPUT_DIR} "${PROJECT_SOURCE_DIR}/tests/" "_test\\.cpp$" ${A_SOURCES})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${A_OUTPUT_DIR})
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
    set(dir ${A_OUTPUT_DIR}/${name}.run)
    file(MAKE_DIRECTORY ${dir})
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${dir})
    set_tests_properties(${name} PROPERTIES ${props})
  else()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(i RANGE ${last})
      set(dir ${A_OUTPUT_DIR}/${name}.run/${i})
      file(MAKE_DIRECTORY ${dir})
      add_test(NAME ${name}/${i} COMMAND ${name} WORKING_DIRECTORY ${dir})
      set_tests_properties(${name}/${i} PROPERTIES ${props}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  endif()
endfunction()

# The benchmarks of one area (bench/drivers, bench/sound, ...) are one
# program, bench_<area>, whose files compile in a few large units as the
# tests' do; `bench_drivers --benchmark_filter=...` picks some. A call with
# OWN_PROGRAM (a file with its own main, or one whose list file sets more on
# its target) stays a program of its own under its name.
function(mirl_bench name)
  cmake_parse_arguments(A "OWN_PROGRAM" "" "SOURCES;DEPS" ${ARGN})
  if(A_OWN_PROGRAM)
    mirl_bench_program(${name} ${CMAKE_CURRENT_BINARY_DIR} ${A_SOURCES} DEPS ${A_DEPS})
    return()
  endif()
  mirl_join_area_program(BENCH bench mirl_finish_area_benches program)
  foreach(source IN LISTS A_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY MIRL_BENCH_${program}_SOURCES ${path})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MIRL_BENCH_${program}_DEPS ${A_DEPS})
endfunction()

function(mirl_finish_area_benches)
  get_property(programs GLOBAL PROPERTY MIRL_BENCH_AREA_PROGRAMS)
  foreach(program IN LISTS programs)
    get_property(sources GLOBAL PROPERTY MIRL_BENCH_${program}_SOURCES)
    get_property(deps GLOBAL PROPERTY MIRL_BENCH_${program}_DEPS)
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES deps)
    string(REGEX REPLACE "^bench_" "" area ${program})
    mirl_bench_program(${program} ${PROJECT_BINARY_DIR}/bench/${area} ${sources} DEPS ${deps})
  endforeach()
  mirl_add_benchmark_run()
endfunction()

# One ctest entry, benchmarks_once, runs every benchmark program once with the
# shortest run time of each row and fails when a row could not do its work (a
# board that did not open, a missing fixture). It runs after the area
# programs are made, so it knows every program.
function(mirl_add_benchmark_run)
  if(NOT MIRL_TESTS)
    return()
  endif()
  get_property(programs GLOBAL PROPERTY MIRL_BENCH_PROGRAMS)
  set(files)
  foreach(program IN LISTS programs)
    list(APPEND files "$<TARGET_FILE:${program}>")
  endforeach()
  string(REPLACE ";" "|" files "${files}")
  add_test(NAME benchmarks_once COMMAND ${CMAKE_COMMAND} "-DPROGRAMS=${files}" -DMIN_TIME=0.001
    -DWORK_DIR=${PROJECT_BINARY_DIR}/bench/benchmarks_once.run -P ${PROJECT_SOURCE_DIR}/cmake/run_benchmarks.cmake)
  # Some three minutes on two cores; the largest cost makes ctest start it first.
  set_tests_properties(benchmarks_once PROPERTIES TIMEOUT 1500 COST 1000 LABELS bench)
endfunction()

function(mirl_bench_program name out_dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  mirl_unity_executable(${name} ${out_dir} "${PROJECT_SOURCE_DIR}/bench/" "\\.cpp$" ${A_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${out_dir})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} mirl_bench_main benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY MIRL_BENCH_PROGRAMS ${name})
  mirl_use_lib_pch(${name})
  target_compile_definitions(${name} PRIVATE
    MIRL_TESTDATA_DIR="${MIRL_TESTDATA_DIR}"
    MIRL_FIXTURES_DIR="${MIRL_FIXTURES_DIR}")
  # Benchmarks build the tests' fixtures at full optimisation: the same false
  # reports of GCC before 13 as in the tests, and at -O3 one more of that
  # family: a short literal assigned to a std::string member is "maybe
  # uninitialized" inside its own copy, and a vector insert reads past its
  # source ("stringop-overread").
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread
      -Wno-maybe-uninitialized)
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
