file(REMOVE_RECURSE
  "CMakeFiles/interface_bench.dir/bench/ControlsBench.cpp.o"
  "CMakeFiles/interface_bench.dir/bench/ControlsBench.cpp.o.d"
  "CMakeFiles/interface_bench.dir/bench/HoldToCloseBench.cpp.o"
  "CMakeFiles/interface_bench.dir/bench/HoldToCloseBench.cpp.o.d"
  "CMakeFiles/interface_bench.dir/bench/InterfaceBench.cpp.o"
  "CMakeFiles/interface_bench.dir/bench/InterfaceBench.cpp.o.d"
  "interface_bench"
  "interface_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/interface_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
