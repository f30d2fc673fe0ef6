# Runs the floor check on a small tree and holds it to the tree's expected.txt:
# the check must fail and report exactly the problems listed there, one a line,
# no more and no fewer, so a fault it misses and a fault it makes up both show.
# cmake -DCHECK=<CheckFloors.cmake> -DTREE=<tree> -P Expect.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -DFLOORS=${TREE}/floors.cmake -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the floor check passed ${TREE}:\n${out}${err}")
endif()
string(FIND "${err}" "The floors are broken:" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the floor check failed without naming a broken floor:\n${err}")
endif()
math(EXPR at "${at} + 22")
string(SUBSTRING "${err}" ${at} -1 got)
string(REPLACE "\n" ";" got "${got}")
list(TRANSFORM got STRIP)
list(FILTER got EXCLUDE REGEX "^$")
list(SORT got)
file(STRINGS ${TREE}/expected.txt want)
list(SORT want)
if(NOT got STREQUAL want)
  list(JOIN want "\n  " w)
  list(JOIN got "\n  " g)
  message(FATAL_ERROR "expected:\n  ${w}\nreported:\n  ${g}\n\n${err}")
endif()
message(STATUS "the floor check saw what it should in ${TREE}")
