if(VELTRIN_BUILD_GUI)
  # A chat flood through the real chat path, offscreen: the main thread's longest hold-up, how soon
  # a ping behind the flood is reached, and a chat-log replay with huge names. A measuring program:
  # it prints each run and the medians.
  add_executable(veltrin_bench_chat_flood ${CMAKE_CURRENT_LIST_DIR}/ChatFloodBench.cpp)
  target_link_libraries(veltrin_bench_chat_flood PRIVATE veltrin_classroom Qt6::Widgets veltrin_settings)
endif()
