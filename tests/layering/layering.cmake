# Run by CTest: proves that the include roots of the libraries keep the layers
# apart. For each case, an include of a folder below must preprocess and an
# include of a folder above must fail because the header is not found. Then
# the console companion (tools/) must link no program's library: what it
# shares with a program lives below the program folders.
# Arguments: -DCXX=<compiler> -DLAYERS=<build>/layers -DWORK=<scratch dir>
#   -DCONSOLE_LINKS=<libraries the console links, comma-separated>
#   -DPROGRAM_LIBS=<the programs' libraries, comma-separated>
cmake_minimum_required(VERSION 3.25)
set(cases
  # folder      may include            may not include
  "platform|platform/registry.h|core/pub.h"
  "core|platform/registry.h|connection/ras.h"
  "core|core/pub.h|monitor/meter/meter.h"
  "connection|core/pub.h|kit/custform.h"
  "connection|connection/ras.h|netman/nmbackend.h"
  "netman|connection/ras.h|kit/custform.h"
  "monitor|netman/nmbackend.h|tools/tarrivo/commands.h"
  "kit|connection/ras.h|monitor/meter/meter.h"
  "kit|kit/worker.h|netclient/daytime.h"
  "netclient|kit/worker.h|catcher/downplan.h"
  "netclient|core/pub.h|clock/worldtimer.h"
  "monitor|netclient/pagetext.h|tools/tarrivo/commands.h"
  "catcher|netclient/pagetext.h|clock/worldtimer.h"
  "monitor|connection/ras.h|tools/tarrivo/commands.h"
  "tools|netclient/pagetext.h|clock/worldtimer.h"
  "tools|tools/tarrivo/commands.h|catcher/downplan.h"
  "tools|netman/nmbackend.h|monitor/meter/meter.h")
file(MAKE_DIRECTORY ${WORK})
set(failures "")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 folder)
  list(GET parts 1 good)
  list(GET parts 2 bad)
  foreach(kind good bad)
    set(header ${${kind}})
    set(src ${WORK}/${folder}_${kind}.cpp)
    file(WRITE ${src} "#include \"${header}\"\n")
    execute_process(COMMAND ${CXX} -std=c++20 -E -o /dev/null -I${LAYERS}/${folder} ${src}
                    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
    if(kind STREQUAL "good" AND NOT rc EQUAL 0)
      string(APPEND failures "${folder}: \"${header}\" should be visible:\n${err}\n")
    elseif(kind STREQUAL "bad")
      if(rc EQUAL 0)
        string(APPEND failures "${folder}: \"${header}\" must not be visible\n")
      elseif(NOT err MATCHES "${header}: No such file")
        string(APPEND failures "${folder}: \"${header}\" failed for another reason:\n${err}\n")
      endif()
    endif()
  endforeach()
endforeach()
string(REPLACE "," ";" console_links "${CONSOLE_LINKS}")
string(REPLACE "," ";" program_libs "${PROGRAM_LIBS}")
if(NOT program_libs)
  string(APPEND failures "no program libraries were named\n")
endif()
foreach(lib ${program_libs})
  if(lib IN_LIST console_links)
    string(APPEND failures "the console links the program library ${lib}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
