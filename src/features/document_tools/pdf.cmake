# The PDF service of the document tools: a GUI-free layer of its own over the
# PDF engine bridge, Qt Pdf (page images) and qpdf (images to PDF, the page
# tree check before Qt Pdf reads a file). Its
# bridge work needs only Qt's core and is a library of its own, which a
# small tool can link without the graphics libraries.
include_guard(GLOBAL)
find_package(Qt6 REQUIRED COMPONENTS Gui Pdf)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QPDF_SERVICE REQUIRED IMPORTED_TARGET libqpdf)

set(_pdf_service_dir "${CMAKE_CURRENT_LIST_DIR}/data/services")
app_library(document_tools_pdf_work NO_WIDGETS
  SOURCES
    ${_pdf_service_dir}/pdf_work.cpp ${_pdf_service_dir}/pdf_work.h ${_pdf_service_dir}/pdf_work_parts.h
    ${_pdf_service_dir}/pdf_work_merge.cpp ${_pdf_service_dir}/pdf_work_extraction.cpp
  LIBS document_tools_core pagewright core_async core_file core_log core_utils Qt6::Core)
app_library(document_tools_pdf NO_WIDGETS
  SOURCES
    ${_pdf_service_dir}/pdf_image_writer.cpp ${_pdf_service_dir}/pdf_image_writer.h
    ${_pdf_service_dir}/pdf_page_tree.cpp ${_pdf_service_dir}/pdf_page_tree.h
    ${_pdf_service_dir}/pdf_service.cpp ${_pdf_service_dir}/pdf_service.h
    ${_pdf_service_dir}/pdf_service_provider.cpp ${_pdf_service_dir}/pdf_service_provider.h
  LIBS document_tools_pdf_work core_state core_async core_log core_raster core_utils Qt6::Core Qt6::Gui Qt6::Pdf PkgConfig::QPDF_SERVICE)
target_compile_definitions(document_tools_pdf PRIVATE POINTERHOLDER_TRANSITION=4)
# clang 14 in C++20 mode rejects qpdf's JSON header (a vector of the class
# being defined); the files that include qpdf need nothing newer than C++17.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set_source_files_properties(${_pdf_service_dir}/pdf_image_writer.cpp ${_pdf_service_dir}/pdf_page_tree.cpp PROPERTIES
    COMPILE_OPTIONS "-std=c++17;-Wno-c++20-extensions" SKIP_PRECOMPILE_HEADERS ON)
endif()
