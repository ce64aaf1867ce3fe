# The classroom's side of the session: answers sent from the reader threads, the push-to-talk key.
veltrin_add_test(veltrin_classroom_session_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionRepliesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/KeyHoldFilterTest.cpp
  LIBS veltrin_classroom veltrin_test_support)

# The push-to-talk key really held down on an X server: a virtual one of its own (xvfb-run), keys
# pressed through XTest by xdotool.
add_executable(veltrin_push_to_talk_x11_tests ${CMAKE_CURRENT_LIST_DIR}/PushToTalkHeldKeyTest.cpp)
target_link_libraries(veltrin_push_to_talk_x11_tests PRIVATE veltrin_test_gui_main veltrin_settings GTest::gtest
                      veltrin_classroom veltrin_test_support Qt6::Test)
target_include_directories(veltrin_push_to_talk_x11_tests PRIVATE ${PROJECT_SOURCE_DIR})
add_test(NAME PushToTalkHeldKey.UnderXvfb
         COMMAND xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb
                 $<TARGET_FILE:veltrin_push_to_talk_x11_tests>)
set_tests_properties(PushToTalkHeldKey.UnderXvfb PROPERTIES LABELS gui TIMEOUT 120)
