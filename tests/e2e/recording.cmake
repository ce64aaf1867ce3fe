# A lesson recorded by the server's recorder robot while two real classroom controllers on paced
# file-backed sound devices teach, then played by the real client binary from its link and from the
# file. Runs real sound devices: a GUI suite, out of the sanitizer run.
veltrin_add_test(veltrin_e2e_recording_tests GUI LABEL device
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordingEndToEndTest.cpp
  LIBS veltrin_classroom veltrin_test_support)
target_compile_definitions(veltrin_e2e_recording_tests PRIVATE
  VELTRIN_PACED_ALSA_CONF="${CMAKE_BINARY_DIR}/alsa/paced.conf"
  VELTRIN_RESOURCES_PATH="${VELTRIN_RESOURCES_DIR}")
add_dependencies(veltrin_e2e_recording_tests veltrin classroom-server veltrin_resources
                 asound_module_pcm_veltrin_paced)
