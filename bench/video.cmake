if(VELTRIN_BUILD_GUI AND TARGET veltrin_server_testkit)
  # Encoder and decoder CPU per frame, bit rate, and capture-to-screen latency of the test pattern
  # through the reference server on loopback. Run it directly: it prints the figures.
  add_executable(veltrin_bench_video VideoBench.cpp)
  target_include_directories(veltrin_bench_video PRIVATE ${PROJECT_SOURCE_DIR}/tests/server)
  target_link_libraries(veltrin_bench_video PRIVATE veltrin_video_codec veltrin_server_core veltrin_server_testkit
                        veltrin_settings)
endif()
