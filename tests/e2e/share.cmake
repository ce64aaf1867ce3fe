# Two real clients sharing, watching and controlling a screen on two Xvfb servers of the test's own.
veltrin_add_test(veltrin_e2e_share_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScreenShareBinariesTest.cpp
  LIBS veltrin_test_support veltrin_wire X11)
add_dependencies(veltrin_e2e_share_tests veltrin classroom-server)
