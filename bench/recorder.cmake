# The reference server's relay rate with and without a recorder robot in the room.
if(TARGET veltrin_server_testkit)
  add_executable(veltrin_bench_recorder RecorderBench.cpp)
  target_link_libraries(veltrin_bench_recorder PRIVATE veltrin_server_core veltrin_server_testkit
                        benchmark::benchmark benchmark::benchmark_main Threads::Threads veltrin_settings)
endif()
