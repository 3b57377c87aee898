file(REMOVE_RECURSE
  "CMakeFiles/platform_kwin_bench.dir/linux/bench/kwin/KWinBench.cpp.o"
  "CMakeFiles/platform_kwin_bench.dir/linux/bench/kwin/KWinBench.cpp.o.d"
  "platform_kwin_bench"
  "platform_kwin_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_kwin_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
