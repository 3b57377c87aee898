file(REMOVE_RECURSE
  "CMakeFiles/platform_x11_bench.dir/linux/bench/x11/X11Bench.cpp.o"
  "CMakeFiles/platform_x11_bench.dir/linux/bench/x11/X11Bench.cpp.o.d"
  "platform_x11_bench"
  "platform_x11_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_x11_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
