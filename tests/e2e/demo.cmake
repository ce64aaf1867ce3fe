# The demo classroom: the reference server on the generated demo content, the scripted attendee and
# the teacher's client without a screen, its speakers a paced file-backed device; and the
# screenshot runs. Runs real sound devices: a GUI suite, out of the sanitizer run.
veltrin_add_test(veltrin_e2e_demo_tests GUI LABEL device
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DemoEndToEndTest.cpp
  LIBS veltrin_test_support)
target_compile_definitions(veltrin_e2e_demo_tests PRIVATE
  VELTRIN_PACED_ALSA_CONF="${CMAKE_BINARY_DIR}/alsa/paced.conf"
  VELTRIN_DEMO_CONTENT="${VELTRIN_RESOURCES_DIR}/demo"
  VELTRIN_ATTENDEE_PATH="$<TARGET_FILE:veltrin-attendee>")
add_dependencies(veltrin_e2e_demo_tests veltrin classroom-server veltrin-attendee veltrin_resources
                 asound_module_pcm_veltrin_paced)
