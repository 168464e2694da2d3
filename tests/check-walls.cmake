# SPDX-License-Identifier: MIT
# cmake -DCXX=... -DINCLUDES=a;b;... -DTARGET=name -DREFUSED=h1;h2 -DTAKEN=h3 -DWORK=dir -P check-walls.cmake
# Compiles a one-line source for each header, with the include folders the
# target's own sources get: each of REFUSED must fail to compile, each of
# TAKEN must compile. The walls are shown to stop, and the probe to work.
cmake_minimum_required(VERSION 3.21)
set(flags -std=c++20 -fsyntax-only -fPIC)
foreach(dir ${INCLUDES})
  list(APPEND flags -I${dir})
endforeach()
file(MAKE_DIRECTORY ${WORK})
set(failures)
foreach(kind REFUSED TAKEN)
  foreach(header ${${kind}})
    string(MAKE_C_IDENTIFIER ${header} id)
    set(source ${WORK}/${TARGET}_${id}.cpp)
    file(WRITE ${source} "#include <${header}>\n")
    execute_process(COMMAND ${CXX} ${flags} ${source} RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_VARIABLE errors)
    if(kind STREQUAL "REFUSED" AND status EQUAL 0)
      list(APPEND failures "${TARGET} can include <${header}>")
    elseif(kind STREQUAL "TAKEN" AND NOT status EQUAL 0)
      list(APPEND failures "${TARGET} cannot include <${header}>, which it must: ${errors}")
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${TARGET}: ${REFUSED} refused; ${TAKEN} taken")
