# Screen frames: libdeflate 6 against zlib 9, the sharer's and the viewer's work per frame, XShm
# against XGetImage. Run under an X server for the snapshot figures (xvfb-run -s "-screen 0 2880x1800x24").
if(VELTRIN_BUILD_GUI)
  add_executable(veltrin_bench_share ShareBench.cpp)
  target_link_libraries(veltrin_bench_share PRIVATE veltrin_sharecodec veltrin_media Qt6::Gui benchmark::benchmark
                        veltrin_settings)
endif()
