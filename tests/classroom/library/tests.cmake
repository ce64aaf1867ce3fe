veltrin_add_test(veltrin_library_feature_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LibraryFeatureTest.cpp
  LIBS veltrin_classroom Qt6::Test)
