include(VnTargets)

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
