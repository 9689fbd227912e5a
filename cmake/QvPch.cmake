# Precompiled headers for clang. Nearly every source here includes the same
# standard library, Qt and GoogleTest headers, and parsing them is most of a
# source's compile time; each tree parses them once per header set instead:
#   qv_pch       the standard library, Qt Core, Gui, Widgets and Network, for
#                the libraries, programs and benchmarks;
#   qv_pch_test  those, Qt Test and GoogleTest, for the tests and their
#                support libraries (everything that links qv_testmain);
#   qv_pch_fuzz  the first set built with the fuzz targets' instrumentation,
#                for the fuzz targets.
# Each set is built by a target of its own that has the fewest compile
# definitions of any user: clang refuses a header built with a macro its user
# lacks, while a user's own extra macros are fine.
# Targets and sources built with other sanitizers or the checked standard
# library (core_msgorder_sanitize, the merge order test) parse on their own:
# the header would hand them other language options or the unchecked library.
#
# g++ is left out: its header of these sets is about 200 MB, which each
# source maps again, costing as much as the parse it saves.
set(QV_PCH_STD <algorithm> <atomic> <functional> <map> <memory> <mutex> <optional> <stdexcept>
  <string> <utility> <vector>)
set(QV_PCH_QT
  <QtCore/QAbstractItemModel> <QtCore/QBuffer> <QtCore/QByteArray> <QtCore/QCoreApplication>
  <QtCore/QDateTime> <QtCore/QDebug> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QHash>
  <QtCore/QList> <QtCore/QMap> <QtCore/QMutex> <QtCore/QObject> <QtCore/QPointer>
  <QtCore/QRegularExpression> <QtCore/QSet> <QtCore/QSharedPointer> <QtCore/QString>
  <QtCore/QStringList> <QtCore/QTemporaryDir> <QtCore/QThread> <QtCore/QTimer> <QtCore/QUrl>
  <QtCore/QVariant>
  <QtGui/QAction> <QtGui/QColor> <QtGui/QIcon> <QtGui/QImage> <QtGui/QPixmap>
  <QtWidgets/QApplication> <QtWidgets/QComboBox> <QtWidgets/QDialog>
  <QtWidgets/QHBoxLayout> <QtWidgets/QHeaderView> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
  <QtWidgets/QMessageBox> <QtWidgets/QPushButton> <QtWidgets/QToolButton> <QtWidgets/QTreeView>
  <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>
  <QtNetwork/QTcpSocket>)
set(QV_PCH_TEST <QtTest/QSignalSpy> <QtTest/QTest> <gtest/gtest.h> <gmock/gmock.h>)

# The header's build time would make each build's header new to ccache.
set(QV_PCH_OPTIONS "SHELL:-Xclang -fno-pch-timestamp")
set(QV_PCH_SUM_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QvPchSum.cmake)

# The sets' own targets compile an empty source. Only Qt Core's definitions:
# the other modules' headers are reached by their module folder, which Qt
# Core's include folder holds.
#
# Users take a set by -include-pch, which ccache reads as a path below the
# checkout; a set's header names its build folder, so ccache hashes the
# checksum beside it instead (QvPchSum.cmake): a source compiled in one
# checkout is found in the cache by any other.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/qv_pch.cpp CONTENT "")
function(qv_add_pch name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/generated/qv_pch.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE Qt6::Core ${P_LIBS})
  target_compile_options(${name} PRIVATE ${QV_PCH_OPTIONS} ${P_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  set(definitions $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  set(includes $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  add_custom_command(OUTPUT ${dir}/cmake_pch.hxx.pch.sum
    COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER}
      "-DARGS=${flags};-std=c++${CMAKE_CXX_STANDARD};-fPIC;${P_OPTIONS};$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>;$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
      -DHEADER=${dir}/cmake_pch.hxx -DOUTPUT=${dir}/cmake_pch.hxx.pch.sum -P ${QV_PCH_SUM_SCRIPT}
    DEPENDS ${dir}/cmake_pch.hxx.pch ${QV_PCH_SUM_SCRIPT}
    VERBATIM)
  add_custom_target(${name}_sum DEPENDS ${dir}/cmake_pch.hxx.pch.sum)
  add_dependencies(${name}_sum ${name})
  set_property(TARGET ${name} PROPERTY QV_PCH_FILE ${dir}/cmake_pch.hxx.pch)
endfunction()

qv_add_pch(qv_pch HEADERS ${QV_PCH_STD} ${QV_PCH_QT})
if(QV_BUILD_TESTS)
  qv_add_pch(qv_pch_test HEADERS ${QV_PCH_STD} ${QV_PCH_QT} ${QV_PCH_TEST}
    LIBS Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
  qv_add_pch(qv_pch_fuzz HEADERS ${QV_PCH_STD} ${QV_PCH_QT} OPTIONS ${QV_FUZZ_SANITIZE})
endif()

# Sets out to the header set whose language options and library match flags, or to
# nothing when none does. QV_SANITIZE's options are every target's, the sets'
# own included, so they choose nothing.
function(qv_pch_for flags out)
  if(QV_SANITIZE)
    list(REMOVE_ITEM flags ${QV_SANITIZE_OPTIONS})
  endif()
  if(flags MATCHES "_GLIBCXX_DEBUG")
    set(pch "")
  elseif(flags MATCHES "-fsanitize=fuzzer")
    set(pch qv_pch_fuzz)
  elseif(flags MATCHES "-fsanitize")
    set(pch "")
  else()
    set(pch qv_pch)
  endif()
  set(${out} "${pch}" PARENT_SCOPE)
endfunction()

# Hands every C++ target its set.
function(qv_precompile_headers)
  qv_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    # A build-time helper without Qt gains nothing from the headers.
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT libs MATCHES "(^|;)(Qt6::|qv_)")
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    qv_pch_for("${options};${definitions}" pch)
    if(NOT pch)
      continue()
    endif()
    if(pch STREQUAL "qv_pch" AND (target STREQUAL "qv_testmain" OR "qv_testmain" IN_LIST libs))
      set(pch qv_pch_test)
    endif()
    # A target with a source of its own flags parses on its own as a whole.
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
      if(source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
      get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
      get_source_file_property(definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
      qv_pch_for("${options};${definitions}" source_pch)
      if(NOT source_pch STREQUAL "qv_pch")
        set(pch "")
      endif()
    endforeach()
    if(pch)
      get_target_property(file ${pch} QV_PCH_FILE)
      target_compile_options(${target} PRIVATE "SHELL:-include-pch ${file}")
      add_dependencies(${target} ${pch}_sum)
      # Qt compiles a target's resources in object libraries of their own
      # that take the target's options, the header among them.
      foreach(objects ${targets})
        if(objects MATCHES "^${target}_resources_[0-9]+$")
          add_dependencies(${objects} ${pch}_sum)
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
