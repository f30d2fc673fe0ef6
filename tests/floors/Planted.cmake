# Plants an include of a session header in a copy of the source tree and holds
# the floor check to it: the check must refuse the include in each file of
# REFUSED, naming that file, and pass it in each file of ALLOWED (the rooms that
# open, close, back up and restore books), so that the wall is seen to hold for
# the rooms as they are built, not only in a small tree.
# cmake -DCHECK=<CheckFloors.cmake> -DSOURCE_DIR=<src> -DFLOORS=<floors.cmake>
#       -DWORK=<scratch folder> -DHEADER=<header> -DREFUSED=<files> -DALLOWED=<files> -P Planted.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${WORK}")
foreach(src IN LISTS REFUSED ALLOWED)
  if(NOT EXISTS "${WORK}/${src}")
    message(FATAL_ERROR "nothing to plant in: ${src} is no file of the source tree")
  endif()
  file(APPEND "${WORK}/${src}" "\n#include \"${HEADER}\"\n")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -DFLOORS=${FLOORS} -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${WORK}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the floor check passed ${HEADER} planted in ${REFUSED}:\n${out}${err}")
endif()
string(REPLACE "\n" ";" lines "${err}")
list(TRANSFORM lines STRIP)
list(FILTER lines INCLUDE REGEX "includes ")
set(missing "")
foreach(src IN LISTS REFUSED)
  set(found FALSE)
  foreach(line IN LISTS lines)
    string(FIND "${line}" "${src} (" at)
    if(at EQUAL 0)
      string(FIND "${line}" "includes ${HEADER} (" named)
      if(named GREATER 0)
        set(found TRUE)
      endif()
    endif()
  endforeach()
  if(NOT found)
    list(APPEND missing "${src}")
  endif()
endforeach()
list(LENGTH lines reported)
list(LENGTH REFUSED planted)
if(missing OR NOT reported EQUAL planted)
  list(JOIN lines "\n  " shown)
  message(FATAL_ERROR "${HEADER} planted in ${REFUSED} and ${ALLOWED}; not refused in: ${missing}\n"
                      "the includes refused:\n  ${shown}\n\n${err}")
endif()
message(STATUS "${HEADER} refused in ${REFUSED}, passed in ${ALLOWED}")
