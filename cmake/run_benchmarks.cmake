# Runs every benchmark program once with the shortest run time of each row
# (ctest entry benchmarks_once): a row that cannot do its work makes its
# program exit non-zero, and this script then fails, naming the programs.
#
#   cmake -DPROGRAMS=a|b|... -DMIN_TIME=0.001 -DWORK_DIR=dir -P run_benchmarks.cmake
if(NOT PROGRAMS OR NOT WORK_DIR)
  message(FATAL_ERROR "run_benchmarks.cmake needs PROGRAMS and WORK_DIR")
endif()
if(NOT MIN_TIME)
  set(MIN_TIME 0.001)
endif()
string(REPLACE "|" ";" programs "${PROGRAMS}")
file(MAKE_DIRECTORY ${WORK_DIR})

# A player a benchmark starts meets only this run's hub objects, and opens no
# window or sound device.
string(RANDOM LENGTH 8 ALPHABET 0123456789abcdef tag)
set(ENV{MIRL_HUB_NAME} "mirlbench-${tag}")
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)

set(failed)
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME)
  string(TIMESTAMP start "%s")
  execute_process(COMMAND ${program} --benchmark_min_time=${MIN_TIME}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(TIMESTAMP stop "%s")
  math(EXPR seconds "${stop} - ${start}")
  if(NOT status STREQUAL "0")
    message("${name}: exit status ${status} after ${seconds} s\n${out}${err}")
    list(APPEND failed ${name})
  else()
    message("${name}: ${seconds} s")
  endif()
endforeach()
if(failed)
  string(REPLACE ";" ", " failed "${failed}")
  message(FATAL_ERROR "benchmark programs with rows that could not do their work: ${failed}")
endif()
