file(REMOVE_RECURSE
  "CMakeFiles/guard_bench.dir/bench/GuardBench.cpp.o"
  "CMakeFiles/guard_bench.dir/bench/GuardBench.cpp.o.d"
  "guard_bench"
  "guard_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/guard_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
