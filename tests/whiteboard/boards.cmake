# The board set's widgets and its PDF export.
veltrin_add_test(veltrin_whiteboard_boards_tests GUI
  SOURCES boards/BoardPdfExportTest.cpp boards/ClipArtPickerTest.cpp boards/NewWhiteboardPanelTest.cpp
          boards/BoardTestSupport.h
  LIBS veltrin_whiteboard Qt6::Test)
# The clip-art and templates are generated files the tests look up.
add_dependencies(veltrin_whiteboard_boards_tests veltrin_resources)
