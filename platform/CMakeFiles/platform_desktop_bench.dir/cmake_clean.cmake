file(REMOVE_RECURSE
  "CMakeFiles/platform_desktop_bench.dir/linux/bench/desktop/DesktopBench.cpp.o"
  "CMakeFiles/platform_desktop_bench.dir/linux/bench/desktop/DesktopBench.cpp.o.d"
  "platform_desktop_bench"
  "platform_desktop_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_desktop_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
