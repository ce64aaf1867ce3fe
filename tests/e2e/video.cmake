# Webcam video between two real clients.
veltrin_add_test(veltrin_e2e_video_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoEndToEndTest.cpp
  LIBS veltrin_test_support veltrin_wire)
add_dependencies(veltrin_e2e_video_tests veltrin classroom-server)
