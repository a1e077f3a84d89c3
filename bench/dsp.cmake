# Signal-path benchmarks: build/bench/marnivo_bench_dsp.
add_executable(marnivo_bench_dsp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_transform_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_fft.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_gain_curve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_ring_modulate.cpp
  ${PROJECT_SOURCE_DIR}/tests/dsp/plain_fft.cpp)
target_include_directories(marnivo_bench_dsp PRIVATE ${PROJECT_SOURCE_DIR}/tests/dsp)
target_link_libraries(marnivo_bench_dsp PRIVATE marnivo_dsp benchmark::benchmark benchmark::benchmark_main)
if(FFTW3F_FOUND)
  target_link_libraries(marnivo_bench_dsp PRIVATE PkgConfig::FFTW3F)
  target_compile_definitions(marnivo_bench_dsp PRIVATE MARNIVO_HAVE_FFTW=1)
endif()
