# The classroom's side of the session: answers sent from the reader threads.
veltrin_add_test(veltrin_classroom_session_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionRepliesTest.cpp
  LIBS veltrin_classroom veltrin_test_support)
