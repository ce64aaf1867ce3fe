# Polls, breakout rooms, the recorder control and the guided browser, each feature alone on a
# recorded connection (the web view is a fake here; the real one is tried under Xvfb).
veltrin_add_test(veltrin_rooms_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rooms/PollTest.cpp ${CMAKE_CURRENT_LIST_DIR}/rooms/BreakoutTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rooms/RecorderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/rooms/BrowserTest.cpp
  LIBS veltrin_classroom Qt6::Test)
