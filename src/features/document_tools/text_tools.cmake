# The text tool screens (transform, diff); they read files through TextFileIo.
target_sources(document_tools_ui PRIVATE
  ui/widgets/text_tool_support.cpp ui/widgets/text_tool_support.h
  ui/pages/text_transform/text_transform_catalog.cpp ui/pages/text_transform/text_transform_catalog.h
  ui/pages/text_transform/text_transform_strips.cpp ui/pages/text_transform/text_transform_strips.h
  ui/pages/text_transform/text_transform_page.cpp ui/pages/text_transform/text_transform_page.h
  ui/pages/text_diff/diff_line_model.cpp ui/pages/text_diff/diff_line_model.h
  ui/pages/text_diff/text_diff_panels.cpp ui/pages/text_diff/text_diff_panels.h
  ui/pages/text_diff/text_diff_page.cpp ui/pages/text_diff/text_diff_page.h)
target_link_libraries(document_tools_ui PUBLIC core_connection core_async)
