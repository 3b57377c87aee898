file(REMOVE_RECURSE
  "CMakeFiles/enforcement_bench.dir/enforcement/bench/BlockPanelBench.cpp.o"
  "CMakeFiles/enforcement_bench.dir/enforcement/bench/BlockPanelBench.cpp.o.d"
  "CMakeFiles/enforcement_bench.dir/enforcement/bench/BrowserTabsBench.cpp.o"
  "CMakeFiles/enforcement_bench.dir/enforcement/bench/BrowserTabsBench.cpp.o.d"
  "CMakeFiles/enforcement_bench.dir/enforcement/bench/EnforcerBench.cpp.o"
  "CMakeFiles/enforcement_bench.dir/enforcement/bench/EnforcerBench.cpp.o.d"
  "enforcement_bench"
  "enforcement_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/enforcement_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
