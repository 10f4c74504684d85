# Precompiled headers: Qt's (and in the tests GoogleTest's) headers make most of a file's
# compile time here, so they are compiled once per build and every C++ target starts from
# them. The shared libraries (built with hidden visibility) share one, the tests and
# screenshot programs another with GoogleTest, everything else (static libraries, programs,
# benchmarks) a third. Each is made in a library of its own with the fewest definitions: the
# compiler refuses a header made with a macro its user lacks, warns (-Winvalid-pch) and reads
# the headers as text instead, so a target with other flags still builds, only slower (a
# target that links Qt Core alone sets DISABLE_PRECOMPILE_HEADERS).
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

# The targets defined in `dir` and the folders below it.
function(vn_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vn_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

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

# A static library of one empty file, with the flags a program linking `libs` gets, that
# compiles `headers` for others to reuse.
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

# vn_precompile_all(): every C++ target of the tree gets precompiled headers.
function(vn_precompile_all)
  vn_pch_anchor(vn_pch_shared "${VN_PCH_HEADERS}" Qt6::Widgets)
  set_target_properties(vn_pch_shared PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  vn_pch_anchor(vn_pch "${VN_PCH_HEADERS}" Qt6::Widgets)
  if(VONDREL_BUILD_TESTS)
    find_package(GTest REQUIRED)
    vn_pch_anchor(vn_test_pch "${VN_PCH_HEADERS};${VN_PCH_TEST_HEADERS}" Qt6::Widgets GTest::gtest)
    # GoogleTest names its definition as an option; both are taken over.
    get_target_property(gtest_definitions GTest::gtest INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(gtest_options GTest::gtest INTERFACE_COMPILE_OPTIONS)
    # With the definitions and options of the folders that reuse it (vn_test_code_here).
    get_target_property(options vn_test_pch COMPILE_OPTIONS)
    if(VN_SANITIZE_FLAGS)
      list(REMOVE_ITEM options ${VN_SANITIZE_FLAGS})
    endif()
    list(APPEND options -UQT_NO_CAST_FROM_ASCII ${VN_TEST_OPTIMIZE})
    set_target_properties(vn_test_pch PROPERTIES COMPILE_OPTIONS "${options}")
  endif()

  vn_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
    if(t MATCHES "^vn_(test_)?pch(_shared)?$")
      continue()
    endif()
    # Never an error, also with VONDREL_WERROR: a new target with other flags still builds.
    if(type MATCHES "^(SHARED_LIBRARY|STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-error=invalid-pch>)
    endif()
    # The file AUTOMOC makes of a target's moc output is empty where nothing needs moc, and
    # loading the precompiled headers would cost it a second.
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc AND type MATCHES "^(SHARED_LIBRARY|STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      vn_mocs_anything(${t} mocs)
      if(NOT mocs)
        get_target_property(bindir ${t} BINARY_DIR)
        set_source_files_properties(${bindir}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
          PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endif()
    if(type STREQUAL SHARED_LIBRARY)
      target_precompile_headers(${t} REUSE_FROM vn_pch_shared)
    elseif(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    elseif(TARGET vn_test_pch AND (dir MATCHES "^tests(/|$)" OR dir MATCHES "^tools/shots"))
      target_precompile_headers(${t} REUSE_FROM vn_test_pch)
      # GoogleTest's definitions, also for the helper programs there that do not link it.
      if(gtest_definitions)
        target_compile_definitions(${t} PRIVATE ${gtest_definitions})
      endif()
      if(gtest_options)
        target_compile_options(${t} PRIVATE ${gtest_options})
      endif()
    else()
      target_precompile_headers(${t} REUSE_FROM vn_pch)
    endif()
  endforeach()
endfunction()
