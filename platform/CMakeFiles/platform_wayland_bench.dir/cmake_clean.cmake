file(REMOVE_RECURSE
  "CMakeFiles/platform_wayland_bench.dir/linux/bench/wayland/WaylandBench.cpp.o"
  "CMakeFiles/platform_wayland_bench.dir/linux/bench/wayland/WaylandBench.cpp.o.d"
  "platform_wayland_bench"
  "platform_wayland_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_wayland_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
