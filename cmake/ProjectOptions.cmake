# Shared build settings: every target, test and benchmark links project_options.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
# Static layers end up inside the shared library App.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
# Release is -O2 without debug information: the test and run builds compile
# and link much faster than with -O3 or -g, and run as fast.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")

# ccache refuses compiles that use a precompiled header unless told that
# its defines and time macros do not matter, and that a header generated in
# this build (the .gch) may be newer than the compile's start. Paths are
# hashed relative to the project, so a fresh clone elsewhere reuses the cache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(ORVANE_CCACHE_LAUNCHER "${CMAKE_COMMAND}" -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVANE_CCACHE_LAUNCHER})
endif()

# The bundle identifier names the sandbox container of the data directory.
set(ORVANE_BUNDLE_ID "com.tessaramundelion.orvane" CACHE STRING "Application bundle identifier")

add_library(project_options INTERFACE)
# -pthread everywhere: libraries such as protobuf add it, and the shared
# precompiled header is only valid with identical flags.
target_compile_options(project_options INTERFACE -pthread)
target_link_options(project_options INTERFACE -pthread)
# lld links the test programs and the App library several times faster than
# the default linker.
find_program(ORVANE_LLD ld.lld)
if(ORVANE_LLD)
  target_link_options(project_options INTERFACE -fuse-ld=lld)
endif()
# Designated initializers (option structs, copyWith) may leave fields at their defaults.
target_compile_options(project_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers -Winvalid-pch
  $<$<CXX_COMPILER_ID:GNU>:-fcoroutines>)
target_compile_definitions(project_options INTERFACE
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  QT_NO_KEYWORDS
  ORVANE_BUNDLE_ID="${ORVANE_BUNDLE_ID}")

# -DORVANE_SANITIZE=address or thread builds everything under that sanitizer.
set(ORVANE_SANITIZE "" CACHE STRING "Sanitizer for every target: address, thread or empty")
if(ORVANE_SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=${ORVANE_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=${ORVANE_SANITIZE})
endif()

# -DORVANE_FUZZ=ON (clang only) instruments everything for libFuzzer under
# the address and undefined-behaviour sanitizers and builds tests/fuzz's programs.
option(ORVANE_FUZZ "Build the libFuzzer programs (clang)" OFF)
if(ORVANE_FUZZ)
  # clang 14 cannot emit the function-type check beside coverage counters in
  # coroutine frames ("Cannot represent a difference across sections").
  target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined -fno-sanitize=function)
endif()

# Two precompiled headers, each built once and reused by every target of its
# kind: project_pch (Qt Core, QCoro, the protobuf runtime) for the GUI-free
# layers, project_pch_widgets (that and the common Qt Gui/Widgets headers) for
# widget layers, test programs and benchmarks. A header is only reused under
# identical flags, so no target may add its own -O, -f or -m options.
add_library(project_pch STATIC "${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp")
target_link_libraries(project_pch PUBLIC project_options Qt6::Core QCoro6::Core)
target_precompile_headers(project_pch PUBLIC "${CMAKE_CURRENT_LIST_DIR}/pch.h")
add_library(project_pch_widgets STATIC "${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp")
target_link_libraries(project_pch_widgets PUBLIC project_options Qt6::Widgets QCoro6::Core)
target_precompile_headers(project_pch_widgets PUBLIC "${CMAKE_CURRENT_LIST_DIR}/pch_widgets.h")
# Test programs compile at ORVANE_TEST_OPTIMIZE: their objects are mostly
# generated code for test bodies, fakes and coroutine frames, which -O1
# builds about a quarter faster than -O2; the layers they test stay at the
# build type's level. They reuse a third header, built with their flags (a
# header built at -O2 would compile its inline functions at -O2 everywhere).
set(ORVANE_TEST_OPTIMIZE "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>" CACHE STRING
  "Optimization option of the test programs' own code (empty: the build type's)")
add_library(project_pch_tests STATIC "${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp")
target_link_libraries(project_pch_tests PUBLIC project_options Qt6::Widgets QCoro6::Core)
target_compile_options(project_pch_tests PRIVATE ${ORVANE_TEST_OPTIMIZE})
target_precompile_headers(project_pch_tests PUBLIC "${CMAKE_CURRENT_LIST_DIR}/pch_widgets.h")

# Unity builds: the sources of each layer and test program compile in
# batches, each batch one translation unit, so the headers a layer shares are
# parsed once per batch instead of once per file. Files of one batch share one
# anonymous namespace: a file whose file-local names (anonymous namespace,
# static functions, using-declarations, macros) clash with another's is taken
# out with SKIP_UNITY_BUILD_INCLUSION. -DORVANE_UNITY=OFF compiles file by file.
option(ORVANE_UNITY "Compile layers and test programs in unity batches" ON)
set(ORVANE_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
# Test programs take larger batches: their files repeat the same fakes and
# templates, and a cold build of them costs about a fifth less at 16.
set(ORVANE_TEST_UNITY_BATCH 16 CACHE STRING "Sources per unity batch of a test program")

# orvane_use_unity(target [BATCH n]): batches of n sources (ORVANE_UNITY_BATCH).
function(orvane_use_unity target)
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  if(NOT ARG_BATCH)
    set(ARG_BATCH ${ORVANE_UNITY_BATCH})
  endif()
  if(ORVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${ARG_BATCH})
    # A batch includes its .cpp files like headers, so GCC would warn about
    # every file-local type a lambda or coroutine frame captures.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# orvane_use_pch(target [WIDGETS] [HEADERS ...]): the shared precompiled
# header for target. A layer whose files nearly all include the same heavy
# headers of its own (generated messages, its gateways) names them in HEADERS
# and gets its own precompiled header instead: the shared one's headers plus
# these, parsed once for the layer instead of once per translation unit.
function(orvane_use_pch target)
  cmake_parse_arguments(ARG "WIDGETS" "" "HEADERS" ${ARGN})
  if(ARG_WIDGETS)
    set(shared project_pch_widgets)
    set(shared_header "${PROJECT_SOURCE_DIR}/cmake/pch_widgets.h")
  else()
    set(shared project_pch)
    set(shared_header "${PROJECT_SOURCE_DIR}/cmake/pch.h")
  endif()
  if(ARG_HEADERS)
    target_precompile_headers(${target} PRIVATE "${shared_header}" ${ARG_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM ${shared})
  endif()
endfunction()

# app_library(name SOURCES ... LIBS ...): a static layer of the application.
# Layers that must stay GUI-free pass NO_WIDGETS: they cannot link Qt Widgets.
function(app_library name)
  cmake_parse_arguments(ARG "NO_WIDGETS" "" "SOURCES;LIBS;PCH_HEADERS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC project_options ${ARG_LIBS})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  if(NOT ARG_NO_WIDGETS AND "Qt6::Widgets" IN_LIST ARG_LIBS)
    orvane_use_pch(${name} WIDGETS HEADERS ${ARG_PCH_HEADERS})
  else()
    orvane_use_pch(${name} HEADERS ${ARG_PCH_HEADERS})
  endif()
  orvane_use_unity(${name})
  if(ARG_NO_WIDGETS)
    set_property(GLOBAL APPEND PROPERTY ORVANE_GUI_FREE_LAYERS ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVANE_APP_LAYERS ${name})
endfunction()

# add_feature(name): two targets per feature, <name>_core (domain/, data/,
# presentation/; GUI-free) and <name>_ui (ui/: pages, widgets, dialogs).
# Sources are listed by the feature's own CMakeLists; CORE_PCH_HEADERS
# and UI_PCH_HEADERS give a layer its own precompiled header (orvane_use_pch).
function(add_feature name)
  cmake_parse_arguments(ARG "" "" "CORE_SOURCES;UI_SOURCES;CORE_LIBS;UI_LIBS;CORE_PCH_HEADERS;UI_PCH_HEADERS" ${ARGN})
  if(ARG_CORE_SOURCES)
    app_library(${name}_core NO_WIDGETS SOURCES ${ARG_CORE_SOURCES} LIBS ${ARG_CORE_LIBS}
      PCH_HEADERS ${ARG_CORE_PCH_HEADERS})
  endif()
  if(ARG_UI_SOURCES)
    set(core_dep)
    if(ARG_CORE_SOURCES)
      set(core_dep ${name}_core)
    endif()
    app_library(${name}_ui SOURCES ${ARG_UI_SOURCES} LIBS ${core_dep} Qt6::Widgets ${ARG_UI_LIBS}
      PCH_HEADERS ${ARG_UI_PCH_HEADERS})
  endif()
endfunction()

# app_test(name SOURCES ... LIBS ... [MANUAL]): one Qt Test executable under CTest.
# MANUAL builds it without registering it: run by hand, never in the suite.
function(app_test name)
  cmake_parse_arguments(ARG "MANUAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # test_main supplies main() for programs of APP_TEST classes.
  target_link_libraries(${name} PRIVATE project_options Qt6::Test ${ARG_LIBS} test_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  target_compile_options(${name} PRIVATE ${ORVANE_TEST_OPTIMIZE})
  target_precompile_headers(${name} REUSE_FROM project_pch_tests)
  orvane_use_unity(${name} BATCH ${ORVANE_TEST_UNITY_BATCH})
  if(ARG_MANUAL)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # No stack dump on a crash: the debugger it starts cannot attach here and
  # hangs until the timeout, so a crash would read as a slow test.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;QTEST_DISABLE_STACK_DUMP=1"
    TIMEOUT 300)
endfunction()

# clang 14 in C++20 mode rejects qpdf's JSON header (a vector of the class
# being defined). orvane_qpdf_sources(target source...): the target's files
# that include qpdf, which need nothing newer than C++17, compile at
# ORVANE_QPDF_CLANG_OPTIONS under clang, without the precompiled header (built
# at C++20). Only the fuzz build uses clang, so in every build
# test_clang_sources (tests/CMakeLists.txt) compiles them with clang as that
# build does, syntax only.
set(ORVANE_QPDF_CLANG_OPTIONS -std=c++17 -Wno-c++20-extensions)
function(orvane_qpdf_sources target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set_source_files_properties(${ARGN} PROPERTIES
      COMPILE_OPTIONS "${ORVANE_QPDF_CLANG_OPTIONS}" SKIP_PRECOMPILE_HEADERS ON)
  endif()
  set(files)
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND files "${source}")
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY ORVANE_QPDF_SOURCES ${files})
  set_property(GLOBAL APPEND PROPERTY ORVANE_QPDF_TARGETS ${target})
endfunction()

# A target whose headers declare no Q_OBJECT or Q_GADGET class gets an empty
# mocs_compilation.cpp; loading the precompiled header would cost it half a
# second, so it compiles without. Every AUTOMOC target also runs moc through
# cmake/moc.sh.in, which leaves out the compiler's own include folders (two thirds
# of the CPU per moc run, same output). Called once, after every target exists.
function(orvane_mocs_without_pch dir)
  if(NOT ORVANE_MOC)
    get_target_property(real_moc Qt6::moc IMPORTED_LOCATION)
    set(ORVANE_REAL_MOC "${real_moc}")
    set(ORVANE_MOC "${PROJECT_BINARY_DIR}/moc.sh")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/moc.sh.in" "${ORVANE_MOC}" @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
  endif()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE "${ORVANE_MOC}")
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(has_mocs OFF)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}")
      cmake_path(REPLACE_EXTENSION source LAST_ONLY ".h" OUTPUT_VARIABLE header)
      if(EXISTS "${header}")
        file(STRINGS "${header}" macros REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)" LIMIT_COUNT 1)
        if(macros)
          set(has_mocs ON)
          break()
        endif()
      endif()
    endforeach()
    if(NOT has_mocs)
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp"
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    orvane_mocs_without_pch("${subdir}")
  endforeach()
endfunction()
