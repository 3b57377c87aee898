file(REMOVE_RECURSE
  "CMakeFiles/blocks_bench.dir/blocks/bench/BlocksBench.cpp.o"
  "CMakeFiles/blocks_bench.dir/blocks/bench/BlocksBench.cpp.o.d"
  "CMakeFiles/blocks_bench.dir/blocks/bench/EditorBench.cpp.o"
  "CMakeFiles/blocks_bench.dir/blocks/bench/EditorBench.cpp.o.d"
  "CMakeFiles/blocks_bench.dir/blocks/bench/QuitFlowBench.cpp.o"
  "CMakeFiles/blocks_bench.dir/blocks/bench/QuitFlowBench.cpp.o.d"
  "blocks_bench"
  "blocks_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/blocks_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
