file(REMOVE_RECURSE
  "CMakeFiles/dashboard_bench.dir/dashboard/bench/FocusBench.cpp.o"
  "CMakeFiles/dashboard_bench.dir/dashboard/bench/FocusBench.cpp.o.d"
  "CMakeFiles/dashboard_bench.dir/dashboard/bench/InsightsBench.cpp.o"
  "CMakeFiles/dashboard_bench.dir/dashboard/bench/InsightsBench.cpp.o.d"
  "CMakeFiles/dashboard_bench.dir/dashboard/bench/TodayBench.cpp.o"
  "CMakeFiles/dashboard_bench.dir/dashboard/bench/TodayBench.cpp.o.d"
  "dashboard_bench"
  "dashboard_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/dashboard_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
