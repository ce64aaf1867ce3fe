if(VELTRIN_BUILD_GUI AND TARGET veltrin_test_support)
  # Poll answers into the results, time to joined with and without the web engine, and a page
  # announced by a moderator until the attendee has loaded it. rooms-bench.sh runs them all.
  add_executable(veltrin_bench_rooms RoomsBench.cpp)
  find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
  target_link_libraries(veltrin_bench_rooms PRIVATE veltrin_classroom veltrin_test_support veltrin_settings
                        Qt6::WebEngineWidgets)
endif()
