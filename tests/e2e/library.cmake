# A document uploaded by one real client binary and launched for the room lands byte for byte in
# both users' Downloads (each client its own home).
veltrin_add_test(veltrin_e2e_library_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LibraryEndToEndTest.cpp
  LIBS veltrin_test_support)
add_dependencies(veltrin_e2e_library_tests veltrin classroom-server)
