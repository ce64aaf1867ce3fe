if(VELTRIN_BUILD_GUI)
  # Jumps in a synthetic one-hour recording: the player's skip against the plain replay loop
  # (every payload read, 1 ms per block), both in the same run.
  add_executable(veltrin_bench_playback_seek PlaybackSeekBench.cpp NullClassroom.h)
  target_link_libraries(veltrin_bench_playback_seek PRIVATE veltrin_playback benchmark::benchmark
                        Threads::Threads veltrin_settings)
endif()
