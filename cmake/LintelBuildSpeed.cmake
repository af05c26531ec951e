# What makes a build from an empty cache shorter: one precompiled header of the Qt and standard
# headers that the screens share, and unity batches of the screen libraries' sources.

# The batching script needs nothing but Python's standard library. It is found as a program:
# FindPython3 would start the interpreter several times over to describe it.
find_program(LINTEL_PYTHON NAMES python3 REQUIRED)
set(LINTEL_UNITY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/unity_groups.py)

# The precompiled header: made once (lintel_qt_pch) and reused by every library that
# lintel_use_qt_pch() names. A reusing library must compile with the holder's flags (all our
# static libraries that see Qt Widgets do: the same options, -fPIC from Qt); GCC falls back to
# the headers themselves where it cannot use the header. ccache caches units that use it with
# the sloppiness below (the header's time stamps and __TIME__ are not what the units depend on).
add_library(lintel_qt_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/qt_pch.cpp)
target_link_libraries(lintel_qt_pch PRIVATE Qt6::Widgets)
set_target_properties(lintel_qt_pch PROPERTIES AUTOMOC OFF)
target_precompile_headers(lintel_qt_pch PRIVATE
  <algorithm> <chrono> <cmath> <cstdint> <functional> <map> <memory> <optional> <string> <vector>
  <QColor> <QDateTime> <QEvent> <QFileInfo> <QImage> <QJsonArray> <QJsonObject> <QLabel>
  <QLineEdit> <QMouseEvent> <QObject> <QPainter> <QPainterPath> <QPixmap> <QPointer>
  <QPushButton> <QScrollArea> <QScrollBar> <QString> <QStringList> <QTimer> <QWidget>)

function(lintel_use_qt_pch)
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM lintel_qt_pch)
  endforeach()
endfunction()

# Unity batches (several .cpp files compiled as one unit) for the screen libraries named, made
# by unity_groups.py from what each file leaves behind for the files after it in a batch: a file
# that defines or undefines a macro for good, or has a #pragma, stays out of every batch; a
# file follows in a batch only files whose namespace-scope using lines are all among its own
# (the target's sources are put in that order); no file of a batch names what another declares
# with internal linkage (static, anonymous namespace, a namespace-scope const).
# New files follow the same rule. A file edited since the configuration is checked again
# before the libraries compile: if its batch no longer fits, that build stops and the next one
# configures anew.
# lintel_unity_batches() only names the libraries; lintel_make_unity_batches(), once every
# target exists, batches them all in one run of the script, and one check before the build
# covers them all (an interpreter started once rather than twice per library: on a machine
# whose python3 is a version manager's shim, each start costs about half a second).
function(lintel_unity_batches)
  set_property(GLOBAL APPEND PROPERTY LINTEL_UNITY_TARGETS ${ARGN})
endfunction()

function(lintel_make_unity_batches)
  get_property(targets GLOBAL PROPERTY LINTEL_UNITY_TARGETS)
  if(NOT targets)
    return()
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/unity)
  # The list the script reads: "> <batches file>" and then that library's files, one a line.
  set(list_text)
  set(all_files)
  set(all_batches)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(files)
    foreach(source ${sources})
      if(source MATCHES "\\.cpp$")
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        list(APPEND files ${path})
      endif()
    endforeach()
    set(batches ${CMAKE_BINARY_DIR}/unity/${target}.txt)
    list(APPEND all_batches ${batches})
    list(APPEND all_files ${files})
    string(APPEND list_text "> ${batches}\n")
    foreach(path ${files})
      string(APPEND list_text "${path}\n")
    endforeach()
  endforeach()
  set(list_file ${CMAKE_BINARY_DIR}/unity/libraries.txt)
  # Written only when it changes: it is an input of the check below.
  file(WRITE ${list_file}.new "${list_text}")
  file(COPY_FILE ${list_file}.new ${list_file} ONLY_IF_DIFFERENT)
  file(REMOVE ${list_file}.new)
  execute_process(COMMAND ${LINTEL_PYTHON} ${LINTEL_UNITY_SCRIPT} --libraries ${list_file}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the unity batches could not be made")
  endif()
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    file(STRINGS ${CMAKE_BINARY_DIR}/unity/${target}.txt lines)
    # The target's sources in the order of the batches file: a batch's files follow each other
    # in the order the rule needs (fewer using lines first).
    set(ordered)
    foreach(line ${lines})
      string(REGEX MATCH "^([^ ]+) (.*)$" matched "${line}")
      list(APPEND ordered ${CMAKE_MATCH_2})
    endforeach()
    foreach(source ${sources})
      if(NOT source MATCHES "\\.cpp$")
        list(APPEND ordered ${source})
      endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${ordered})
    foreach(line ${lines})
      string(REGEX MATCH "^([^ ]+) (.*)$" matched "${line}")
      if(CMAKE_MATCH_1 STREQUAL "-")
        set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      else()
        set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${target}
          PROPERTIES UNITY_GROUP ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    add_dependencies(${target} lintel_unity_check)
  endforeach()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/unity/libraries.checked
    COMMAND ${LINTEL_PYTHON} ${LINTEL_UNITY_SCRIPT} --check --libraries ${list_file}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/unity/libraries.checked
    DEPENDS ${LINTEL_UNITY_SCRIPT} ${list_file} ${all_batches} ${all_files}
    COMMENT "Checking the unity batches"
    VERBATIM)
  add_custom_target(lintel_unity_check DEPENDS ${CMAKE_BINARY_DIR}/unity/libraries.checked)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${LINTEL_UNITY_SCRIPT} ${all_batches})
endfunction()

# A precompiled header for each test and benchmark program under `dir`: the headers most of
# their units spend their time reading (Google Test, and Qt Widgets and Qt Test where the
# program links them directly), made once per program from its own flags. A unit reads these
# headers in about two thirds of its compile otherwise.
function(lintel_precompile_programs dir)
  lintel_targets_under(${dir} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(NOT type STREQUAL "EXECUTABLE" OR NOT libs)
      continue()
    endif()
    set(headers)
    if(libs MATCHES "GTest::")
      list(APPEND headers <gtest/gtest.h>)
    endif()
    if(libs MATCHES "Qt6::Widgets")
      list(APPEND headers <QtWidgets>)
      if(libs MATCHES "Qt6::Test")
        list(APPEND headers <QTest>)
      endif()
    endif()
    if(headers)
      list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
      list(TRANSFORM headers APPEND ">")
      target_precompile_headers(${t} PRIVATE ${headers})
    endif()
  endforeach()
endfunction()
