# The classroom window as each role meets it after joining the reference server.
veltrin_add_test(veltrin_classroom_window_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClassroomWindowTest.cpp
  LIBS veltrin_classroom veltrin_test_support)
add_dependencies(veltrin_classroom_window_tests classroom-server)
