# The recorded-session player in the classroom window: local files and downloads through the real
# controller and player, the statuses and controls, the downloads' failures and the clean-up.
veltrin_add_test(veltrin_classroom_playback_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlaybackClassroomTest.cpp
  LIBS veltrin_classroom veltrin_playback veltrin_test_http Qt6::Test)
