# Screen sharing between real classrooms on the reference server, on an X server of its own
# (xvfb-run; a sharer's screen of 2880 × 1800, so that the picture is scaled): capture, frames, late joiners, remote control injected through XTest.
add_executable(veltrin_screenshare_x11_tests ${CMAKE_CURRENT_LIST_DIR}/ScreenShareTogetherTest.cpp)
target_link_libraries(veltrin_screenshare_x11_tests PRIVATE veltrin_test_gui_main veltrin_settings GTest::gtest
                      veltrin_classroom veltrin_test_support X11)
target_include_directories(veltrin_screenshare_x11_tests PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(veltrin_screenshare_x11_tests classroom-server)
add_test(NAME ScreenShareTogether.UnderXvfb
         COMMAND xvfb-run -a -s "-noreset -screen 0 2880x1800x24" $<TARGET_FILE:veltrin_screenshare_x11_tests>)
set_tests_properties(ScreenShareTogether.UnderXvfb PROPERTIES LABELS gui TIMEOUT 180)

# Remote control's viewer side and the capture thread, without windows or a network.
veltrin_add_test(veltrin_screenshare_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RemoteControlAndCaptureTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ScreenShareFeatureTest.cpp
  LIBS veltrin_classroom)
