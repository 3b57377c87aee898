file(REMOVE_RECURSE
  "CMakeFiles/app_bench.dir/bench/IdleBench.cpp.o"
  "CMakeFiles/app_bench.dir/bench/IdleBench.cpp.o.d"
  "app_bench"
  "app_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/app_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
