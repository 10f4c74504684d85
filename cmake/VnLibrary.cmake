include(GenerateExportHeader)

# vn_library(TARGET FOLDER PREFIX): a shared library of the program shows only what its
# folder's Export.h macro (PREFIX_EXPORT) marks for other libraries, the program, the tests
# and the benches; the rest stays inside it. The macros are generated into the build's
# exports/FOLDER/Exports.h, which FOLDER/Export.h includes. The link refuses a library that
# leaves a symbol undefined: what it uses must come from a library it links, never from one
# above it that the program happens to load as well.
function(vn_library target folder prefix)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  generate_export_header(${target}
    BASE_NAME ${prefix}
    EXPORT_FILE_NAME ${CMAKE_BINARY_DIR}/exports/${folder}/Exports.h)
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/exports)
  target_link_options(${target} PRIVATE LINKER:--no-undefined)
  vn_precompile(${target} SHARED)
endfunction()

# vn_window_library(TARGET): the static library of a window folder. A static library resolves
# nothing when it is made, so a small program is linked from the whole of it and only what it
# links: a window that calls one above it, or beside it, fails to build there.
function(vn_window_library target)
  vn_precompile(${target})
  # Checked in the plain build; the sanitized one (scripts/test) needs only what its tests run.
  if(VONDREL_SANITIZE)
    return()
  endif()
  add_executable(${target}_floor ${CMAKE_SOURCE_DIR}/cmake/floor_main.cpp)
  target_link_libraries(${target}_floor PRIVATE -Wl,--whole-archive ${target} -Wl,--no-whole-archive)
  set_target_properties(${target}_floor PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/floors)
endfunction()
