# Precompiled headers: Qt's (and in the tests GoogleTest's) headers make most of a file's
# compile time here, so they are compiled once per build and a target that asks for them
# where it is defined starts from them: vn_library for the shared libraries, vn_add_test for
# the test programs, vn_precompile(TARGET [SHARED|TEST]) for any other. There are three, each
# made in a library of its own with the flags of the targets that reuse it: the shared
# libraries' (built with hidden visibility), the tests' and screenshot programs' (with
# GoogleTest), and one for the rest (static libraries, programs, benchmarks). A target whose
# flags do not fit the header it asks for fails to build (-Werror=invalid-pch) instead of
# quietly reading every header as text. With VONDREL_PCH off, nothing is precompiled.
set(VN_PCH_HEADERS
  <algorithm> <functional> <memory> <optional> <vector>
  <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo>
  <QtCore/QHash> <QtCore/QPointer> <QtCore/QRegularExpression> <QtCore/QString>
  <QtCore/QStringList> <QtCore/QTimer> <QtCore/QVariant> <QtCore/QVector>
  <QtGui/QCloseEvent> <QtGui/QKeyEvent>
  <QtWidgets/QApplication> <QtWidgets/QComboBox> <QtWidgets/QHBoxLayout> <QtWidgets/QLabel>
  <QtWidgets/QLineEdit> <QtWidgets/QListWidget> <QtWidgets/QMdiArea> <QtWidgets/QMdiSubWindow>
  <QtWidgets/QPlainTextEdit> <QtWidgets/QPushButton> <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>
  <QtSql/QSqlDatabase> <QtSql/QSqlError> <QtSql/QSqlQuery>)
# Only where tests are built: GoogleTest's macros (TEST, FAIL...) stay out of the program.
set(VN_PCH_TEST_HEADERS <gtest/gtest.h>)

# vn_mocs_anything(TARGET OUT): whether any file moc reads for the target (its sources, and the
# headers beside them with the same name, as AUTOMOC looks) names a Qt meta-object macro or
# includes a moc file; a source not there yet (generated) counts as one. Read when cmake
# configures, so it may be out of date: it only decides what compiles faster.
function(vn_mocs_anything t out)
  get_target_property(sources ${t} SOURCES)
  get_target_property(dir ${t} SOURCE_DIR)
  foreach(src IN LISTS sources)
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR ${dir})
    if(src MATCHES "\\$<" OR NOT EXISTS "${path}")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    get_filename_component(stem ${path} NAME_WLE)
    get_filename_component(folder ${path} DIRECTORY)
    foreach(file IN ITEMS ${path} ${folder}/${stem}.h ${folder}/${stem}.hpp)
      if(EXISTS ${file})
        file(STRINGS ${file} hits LIMIT_COUNT 1
          REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#[ \t]*include[ \t]*[\"<][^\">]*moc")
        if(hits)
          set(${out} ON PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# A static library of one empty file, with the flags of the folder it is made in and those a
# program linking `libs` gets, that compiles `headers` for others to reuse.
function(vn_pch_anchor name headers)
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled headers' own file.\n")
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
  list(TRANSFORM headers APPEND ">")
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# vn_program_pch(): the headers of the shared libraries and of the rest, made in the top folder
# with the program's flags, before any target asks for them.
function(vn_program_pch)
  if(NOT VONDREL_PCH)
    return()
  endif()
  vn_pch_anchor(vn_pch_shared "${VN_PCH_HEADERS}" Qt6::Widgets)
  set_target_properties(vn_pch_shared PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  vn_pch_anchor(vn_pch "${VN_PCH_HEADERS}" Qt6::Widgets)
endfunction()

# vn_test_pch(): the tests' header, made in the tests' folder with its flags (see
# vn_compile_as_test_code); the screenshot programs' folder has the same.
function(vn_test_pch)
  if(NOT VONDREL_PCH)
    return()
  endif()
  vn_pch_anchor(vn_test_pch "${VN_PCH_HEADERS};${VN_PCH_TEST_HEADERS}" Qt6::Widgets GTest::gtest)
  # GoogleTest's definitions and options (it names its definition as an option), for the
  # targets that reuse the header in folders where GoogleTest's target is not known.
  foreach(property IN ITEMS INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
    get_target_property(values GTest::gtest ${property})
    if(NOT values)
      set(values "")
    endif()
    set_property(GLOBAL PROPERTY VN_GTEST_${property} "${values}")
  endforeach()
endfunction()

# vn_precompile(TARGET [SHARED|TEST]): the target starts from the precompiled headers of its
# kind: SHARED for a shared library of the program, TEST for a test or screenshot program
# (and the helpers built beside them), none for any other.
function(vn_precompile t)
  if(NOT VONDREL_PCH)
    return()
  endif()
  set(kind "${ARGV1}")
  if(kind STREQUAL "SHARED")
    set(anchor vn_pch_shared)
  elseif(kind STREQUAL "TEST")
    set(anchor vn_test_pch)
  elseif(kind STREQUAL "")
    set(anchor vn_pch)
  else()
    message(FATAL_ERROR "vn_precompile(${t} ${kind}): the kind is SHARED, TEST or none")
  endif()
  # A header that does not fit the target's flags is an error, not a slow build.
  target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch -Werror=invalid-pch>)
  target_precompile_headers(${t} REUSE_FROM ${anchor})
  if(kind STREQUAL "TEST")
    # GoogleTest's definitions, also for the helper programs there that do not link it.
    get_property(definitions GLOBAL PROPERTY VN_GTEST_INTERFACE_COMPILE_DEFINITIONS)
    get_property(options GLOBAL PROPERTY VN_GTEST_INTERFACE_COMPILE_OPTIONS)
    if(definitions)
      target_compile_definitions(${t} PRIVATE ${definitions})
    endif()
    if(options)
      target_compile_options(${t} PRIVATE ${options})
    endif()
  endif()
  # The file AUTOMOC makes of a target's moc output is empty where nothing needs moc, and
  # loading the precompiled headers would cost it a second.
  get_target_property(automoc ${t} AUTOMOC)
  if(automoc)
    vn_mocs_anything(${t} mocs)
    if(NOT mocs)
      get_target_property(bindir ${t} BINARY_DIR)
      set_source_files_properties(${bindir}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
endfunction()
