file(REMOVE_RECURSE
  "CMakeFiles/shell_bench.dir/shell/bench/MenuBarBench.cpp.o"
  "CMakeFiles/shell_bench.dir/shell/bench/MenuBarBench.cpp.o.d"
  "CMakeFiles/shell_bench.dir/shell/bench/ModelBench.cpp.o"
  "CMakeFiles/shell_bench.dir/shell/bench/ModelBench.cpp.o.d"
  "CMakeFiles/shell_bench.dir/shell/bench/ShellBench.cpp.o"
  "CMakeFiles/shell_bench.dir/shell/bench/ShellBench.cpp.o.d"
  "shell_bench"
  "shell_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/shell_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
