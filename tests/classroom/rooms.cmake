# Polls, breakout rooms, the recorder control and the guided browser, each feature alone on a
# recorded connection (the web view is a fake here; the real one is tried under Xvfb).
veltrin_add_test(veltrin_rooms_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rooms/PollTest.cpp ${CMAKE_CURRENT_LIST_DIR}/rooms/BreakoutTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rooms/RecorderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/rooms/BrowserTest.cpp
  LIBS veltrin_classroom Qt6::Test)
# A moderator and two attendees on the reference server: a poll and a breakout move.
veltrin_add_test(veltrin_rooms_together_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rooms/RoomsTogetherTest.cpp
  LIBS veltrin_classroom veltrin_test_support Qt6::Test)
# The guided browser on the real web engine (offscreen) against a loopback page server; the suite
# has a main of its own, which sets the engine up before the application object.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
veltrin_add_test(veltrin_browser_engine_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rooms/BrowserEngineTest.cpp
  LIBS veltrin_classroom veltrin_test_support Qt6::Test Qt6::WebEngineWidgets)
