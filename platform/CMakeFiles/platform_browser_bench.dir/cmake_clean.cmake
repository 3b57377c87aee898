file(REMOVE_RECURSE
  "CMakeFiles/platform_browser_bench.dir/linux/bench/browser/AccessibilityBench.cpp.o"
  "CMakeFiles/platform_browser_bench.dir/linux/bench/browser/AccessibilityBench.cpp.o.d"
  "platform_browser_bench"
  "platform_browser_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_browser_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
