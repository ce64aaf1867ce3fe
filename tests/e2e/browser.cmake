# The guided browser between real clients, a bare pushing moderator and a loopback page server.
veltrin_add_test(veltrin_e2e_browser_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserEndToEndTest.cpp
  LIBS veltrin_test_support veltrin_server_testkit veltrin_wire)
add_dependencies(veltrin_e2e_browser_tests veltrin classroom-server)
