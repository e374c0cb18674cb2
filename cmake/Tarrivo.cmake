# Helpers shared by the folder CMakeLists.

# Layering: a library sees its own folder and the folders below it, nothing
# else. Each folder gets an include root of its own in the build tree that
# holds links to exactly those folders, so "#include "monitor/..."" from core/
# does not compile. Programs (monitor, config, history, catcher, clock) stand
# on the whole engine, the kit and the programs' engines in netclient/; the
# console companion (tools/) sees those and itself, never a program folder;
# the tests see all.
set(TARRIVO_ENGINE_LAYERS platform core connection netman kit netclient)

# tarrivo_layer_root(OUT FOLDER): the include root of FOLDER, created on demand.
function(tarrivo_layer_root out folder)
  list(FIND TARRIVO_ENGINE_LAYERS ${folder} pos)
  if(pos EQUAL -1)
    set(visible ${TARRIVO_ENGINE_LAYERS} ${folder})
  else()
    list(SUBLIST TARRIVO_ENGINE_LAYERS 0 ${pos} visible)
    list(APPEND visible ${folder})
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  foreach(dir ${visible})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# tarrivo_library(NAME [QT] [LIBS ...]): a static library of every .cpp in
# the folder (globbed, so adding a file needs no CMake edit), compiled against
# the include root of its folder.
function(tarrivo_library name)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  tarrivo_layer_root(root ${folder})
  target_include_directories(${name} PUBLIC ${root})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# tarrivo_core_part(PART [USES PART...] [LIBS ...]): the sub-folder PART of
# core/ as the static library tarrivo_core_PART. Its include root holds
# platform/, core/PART and the parts named in USES, nothing else, so an
# include of any other part of core/ does not compile. USES names every part
# it reaches (the parts its parts use too), so the declared graph is the
# whole truth; the layering test checks each root against it.
function(tarrivo_core_part part)
  cmake_parse_arguments(ARG "" "" "USES;LIBS" ${ARGN})
  foreach(used ${ARG_USES})
    if(NOT TARGET tarrivo_core_${used})
      message(FATAL_ERROR "core/${part} uses core/${used}, which is not declared before it")
    endif()
    get_target_property(below tarrivo_core_${used} TARRIVO_CORE_USES)
    foreach(b ${below})
      if(b AND NOT b IN_LIST ARG_USES)
        message(FATAL_ERROR "core/${part} uses core/${used}, which uses core/${b}: name core/${b} too")
      endif()
    endforeach()
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.cpp)
  set(name tarrivo_core_${part})
  add_library(${name} STATIC ${srcs})
  set(root ${CMAKE_BINARY_DIR}/layers/core-${part})
  file(MAKE_DIRECTORY ${root}/core)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/platform ${root}/platform SYMBOLIC)
  foreach(dir ${part} ${ARG_USES})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/core/${dir} ${root}/core/${dir} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
  set_target_properties(${name} PROPERTIES TARRIVO_CORE_USES "${ARG_USES}")
  list(TRANSFORM ARG_USES PREPEND tarrivo_core_ OUTPUT_VARIABLE used_libs)
  target_link_libraries(${name} PUBLIC ${used_libs} ${ARG_LIBS})
  # "part:used,used" for the layering test.
  string(REPLACE ";" "," uses_text "${ARG_USES}")
  set_property(GLOBAL APPEND PROPERTY TARRIVO_CORE_PARTS "${part}:${uses_text}")
endfunction()

# tarrivo_tests(NAME [QT] [SERIAL_ITESTS] [LIBS ...]): one test program from every *_test.cpp of the
# folder and, when present, an integration program from every *_itest.cpp
# (CTest label "integration").
function(tarrivo_tests name)
  cmake_parse_arguments(ARG "QT;SERIAL_ITESTS" "" "LIBS" ${ARGN})
  file(GLOB unit CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB integ CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_itest.cpp)
  if(unit)
    add_executable(${name}_tests ${unit})
    target_link_libraries(${name}_tests PRIVATE tarrivo_testenv ${ARG_LIBS} GTest::gtest GTest::gmock)
    if(ARG_QT)
      set_target_properties(${name}_tests PROPERTIES AUTOMOC ON)
      target_link_libraries(${name}_tests PRIVATE tarrivo_qtest_main)
    else()
      target_link_libraries(${name}_tests PRIVATE GTest::gtest_main)
    endif()
    set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name}_tests
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARRIVO_BIN_DIR=${TARRIVO_BIN_DIR}"
      DISCOVERY_TIMEOUT 60)
  endif()
  if(integ)
    add_executable(${name}_itests ${integ})
    target_link_libraries(${name}_itests PRIVATE tarrivo_testenv ${ARG_LIBS} GTest::gtest GTest::gmock)
    if(ARG_QT)
      set_target_properties(${name}_itests PROPERTIES AUTOMOC ON)
      target_link_libraries(${name}_itests PRIVATE tarrivo_qtest_main)
    else()
      target_link_libraries(${name}_itests PRIVATE GTest::gtest_main)
    endif()
    set_target_properties(${name}_itests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # SERIAL_ITESTS: the integration tests run one at a time (they run whole
    # programs whose figures follow the wall clock).
    set(lock "")
    if(ARG_SERIAL_ITESTS)
      set(lock RESOURCE_LOCK ${name}_itests)
    endif()
    gtest_discover_tests(${name}_itests
      PROPERTIES LABELS integration ${lock} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARRIVO_BIN_DIR=${TARRIVO_BIN_DIR}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# tarrivo_bench(NAME SOURCES... LIBS ...)
function(tarrivo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# The installed layout, below the install prefix: the programs in a folder of
# their own (they find their shipped data through the note kInstallNote of
# platform/paths.h written beside them), links to the programs a user starts
# in bin/, the shipped data in share/tarrivo.
include(GNUInstallDirs)
set(TARRIVO_INSTALL_PROGRAMDIR "lib/tarrivo" CACHE STRING "Folder of the installed programs, below the prefix")
set(TARRIVO_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/tarrivo" CACHE STRING
  "Folder of the shipped data, below the prefix")
# The name of a program's link in bin/ where its own name would be too
# general there (Debian has other programs called toolbox and browser).
set(TARRIVO_BIN_LINK_NAMES "toolbox=tarrivo-toolbox;browser=tarrivo-browser")

# tarrivo_install_program(PROGRAM [NO_LINK]): installs the program and its
# version file into the programs' folder and, unless NO_LINK, a link to it
# into bin/.
function(tarrivo_install_program program)
  cmake_parse_arguments(ARG "NO_LINK" "" "" ${ARGN})
  install(TARGETS ${program} RUNTIME DESTINATION ${TARRIVO_INSTALL_PROGRAMDIR})
  install(FILES ${TARRIVO_BIN_DIR}/${program}.version DESTINATION ${TARRIVO_INSTALL_PROGRAMDIR})
  if(ARG_NO_LINK)
    return()
  endif()
  set(link ${program})
  foreach(pair ${TARRIVO_BIN_LINK_NAMES})
    if(pair MATCHES "^${program}=(.+)$")
      set(link ${CMAKE_MATCH_1})
    endif()
  endforeach()
  # Relative, so that the link holds in a staging folder and in a package.
  file(RELATIVE_PATH target /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${TARRIVO_INSTALL_PROGRAMDIR}/${program})
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    message(STATUS \"Installing: \${bin}/${link} -> ${target}\")
    file(CREATE_LINK \"${target}\" \"\${bin}/${link}\" SYMBOLIC)")
endfunction()

# tarrivo_program(LIBRARY PROGRAM [LIBS ...]): a program folder. The library
# holds every window and piece of the folder, so tests (and the console
# companion) can drive them; the program is only its entry in app/. An
# install takes the program (tarrivo_install_program).
function(tarrivo_program library program)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  tarrivo_library(${library} QT LIBS ${ARG_LIBS})
  # The layering test checks that the console links none of these.
  set_property(GLOBAL APPEND PROPERTY TARRIVO_PROGRAM_LIBRARIES ${library})
  get_target_property(srcs ${library} SOURCES)
  list(FILTER srcs EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/app/")
  set_property(TARGET ${library} PROPERTY SOURCES ${srcs})
  file(GLOB entry CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app/*.cpp)
  add_executable(${program} ${entry})
  set_target_properties(${program} PROPERTIES AUTOMOC ON)
  target_link_libraries(${program} PRIVATE ${library})
  tarrivo_install_program(${program})
endfunction()
