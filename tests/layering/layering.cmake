# Run by CTest: proves that the include roots of the libraries keep the layers
# apart. For each case, an include of a folder below must preprocess and an
# include of a folder above must fail because the header is not found. The
# parts of core/ are checked against their declared graph: from each part's
# root every header of the part and a header of each part it uses must
# preprocess, and a header of any other part must not be found. Then the console
# companion (tools/) must link no program's library: what it shares with a
# program lives below the program folders.
# Arguments: -DCXX=<compiler> -DLAYERS=<build>/layers -DWORK=<scratch dir>
#   -DCONSOLE_LINKS=<libraries the console links, comma-separated>
#   -DPROGRAM_LIBS=<the programs' libraries, comma-separated>
#   -DCORE_PARTS=<"part:used,used" of each part of core/, joined by "+">
cmake_minimum_required(VERSION 3.25)
set(cases
  # folder      may include            may not include
  "platform|platform/registry.h|core/text/pub.h"
  "core|platform/registry.h|connection/ras.h"
  "core|core/text/pub.h|monitor/meter/meter.h"
  "core|core/history/historyquery.h|connection/ras.h"
  "core-text|platform/registry.h|connection/ras.h"
  "core-history|core/pricing/pricewalk.h|kit/custform.h"
  "connection|core/text/pub.h|kit/custform.h"
  "connection|connection/ras.h|netman/nmbackend.h"
  "netman|connection/ras.h|kit/custform.h"
  "monitor|netman/nmbackend.h|tools/tarrivo/commands.h"
  "kit|connection/ras.h|monitor/meter/meter.h"
  "kit|kit/worker.h|netclient/daytime.h"
  "netclient|kit/worker.h|catcher/downplan.h"
  "netclient|core/formats/bookmarkfile.h|clock/worldtimer.h"
  "monitor|netclient/pagetext.h|tools/tarrivo/commands.h"
  "catcher|netclient/pagetext.h|clock/worldtimer.h"
  "monitor|connection/ras.h|tools/tarrivo/commands.h"
  "tools|netclient/pagetext.h|clock/worldtimer.h"
  "tools|tools/tarrivo/commands.h|catcher/downplan.h"
  "tools|netman/nmbackend.h|monitor/meter/meter.h")
file(MAKE_DIRECTORY ${WORK})
set(failures "")
# check_include(FOLDER HEADER KIND): KIND good (must preprocess from FOLDER's
# root) or bad (must fail there because HEADER is not found).
function(check_include folder header kind)
  string(MAKE_C_IDENTIFIER "${folder}_${header}" stem)
  set(src ${WORK}/${stem}.cpp)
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
  set(failures "${failures}" PARENT_SCOPE)
endfunction()
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 folder)
  list(GET parts 1 good)
  list(GET parts 2 bad)
  check_include(${folder} ${good} good)
  check_include(${folder} ${bad} bad)
endforeach()
# The parts of core/ against their declared graph.
string(REPLACE "+" ";" core_parts "${CORE_PARTS}")
set(part_names "")
foreach(entry ${core_parts})
  string(REGEX REPLACE ":.*" "" name "${entry}")
  list(APPEND part_names ${name})
endforeach()
if(NOT part_names)
  string(APPEND failures "no parts of core were named\n")
endif()
foreach(entry ${core_parts})
  string(REGEX REPLACE ":.*" "" part "${entry}")
  string(REGEX REPLACE "^[^:]*:" "" uses "${entry}")
  string(REPLACE "," ";" uses "${uses}")
  foreach(other ${part_names})
    set(kind bad)
    if(other STREQUAL part OR other IN_LIST uses)
      set(kind good)
    endif()
    file(GLOB headers RELATIVE ${LAYERS}/core ${LAYERS}/core/core/${other}/*.h)
    if(NOT headers)
      string(APPEND failures "core/${other} has no header\n")
    endif()
    # Every header of the part itself (what it includes must be in its root),
    # one of each other part.
    if(NOT other STREQUAL part)
      list(SORT headers)
      list(GET headers 0 headers)
    endif()
    foreach(header ${headers})
      check_include(core-${part} ${header} ${kind})
    endforeach()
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
