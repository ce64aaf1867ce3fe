veltrin_add_test(veltrin_classroom_video_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoFeatureTest.cpp
  LIBS veltrin_classroom veltrin_server_core veltrin_server_testkit Qt6::Test)
target_include_directories(veltrin_classroom_video_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/server)
