if(VELTRIN_BUILD_GUI AND TARGET veltrin_test_support AND TARGET asound_module_pcm_veltrin_paced)
  # A two-hour lesson played at 20x (about six minutes) through the reference server against the
  # real client binary, whose resident set, descriptors and threads are sampled every simulated
  # minute; prints the series and their slopes. A measuring program: run bench/soak.sh.
  add_executable(veltrin_bench_soak soak-lesson.cpp)
  target_include_directories(veltrin_bench_soak PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(veltrin_bench_soak PRIVATE veltrin_classroom veltrin_test_support veltrin_settings)
  target_compile_definitions(veltrin_bench_soak PRIVATE
    VELTRIN_PACED_ALSA_CONF="${CMAKE_BINARY_DIR}/alsa/paced.conf"
    VELTRIN_RESOURCES_PATH="${VELTRIN_RESOURCES_DIR}"
    VELTRIN_CLIENT_PATH="$<TARGET_FILE:veltrin>")
  add_dependencies(veltrin_bench_soak asound_module_pcm_veltrin_paced classroom-server veltrin veltrin_resources)
endif()
