veltrin_add_test(veltrin_library_feature_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LibraryFeatureTest.cpp
  LIBS veltrin_classroom Qt6::Test)
# Real controllers and the reference server: uploads, slides and downloads between two users.
veltrin_add_test(veltrin_library_together_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LibraryTogetherTest.cpp
  LIBS veltrin_classroom veltrin_test_support Qt6::Test)
