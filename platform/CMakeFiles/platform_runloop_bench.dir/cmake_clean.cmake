file(REMOVE_RECURSE
  "CMakeFiles/platform_runloop_bench.dir/linux/bench/runloop/RunLoopBench.cpp.o"
  "CMakeFiles/platform_runloop_bench.dir/linux/bench/runloop/RunLoopBench.cpp.o.d"
  "platform_runloop_bench"
  "platform_runloop_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_runloop_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
