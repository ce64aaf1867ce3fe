if(VELTRIN_BUILD_GUI)
  # PDF to slides beside pdftoppm (a whole-run measurement, not Google Benchmark).
  add_executable(veltrin_bench_slides SlidesBench.cpp BenchRss.h)
  target_include_directories(veltrin_bench_slides PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(veltrin_bench_slides PRIVATE veltrin_slides veltrin_settings)
endif()

if(TARGET veltrin_server_testkit)
  # 64 MiB up and down through the reference server's file channel beside a plain loopback copy.
  add_executable(veltrin_bench_transfer TransferBench.cpp BenchRss.h)
  target_include_directories(veltrin_bench_transfer PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(veltrin_bench_transfer PRIVATE veltrin_library veltrin_server_core veltrin_server_testkit
                        veltrin_settings)
endif()

if(TARGET veltrin_test_support)
  # Next-slide click to the board shown on another client (two classrooms in one process).
  add_executable(veltrin_bench_slide_switch SlideSwitchBench.cpp)
  target_include_directories(veltrin_bench_slide_switch PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(veltrin_bench_slide_switch PRIVATE veltrin_classroom veltrin_test_support veltrin_settings)
endif()
