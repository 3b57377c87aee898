file(REMOVE_RECURSE
  "CMakeFiles/platform_gnome_bench.dir/linux/bench/gnome/GnomeShellBench.cpp.o"
  "CMakeFiles/platform_gnome_bench.dir/linux/bench/gnome/GnomeShellBench.cpp.o.d"
  "platform_gnome_bench"
  "platform_gnome_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_gnome_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
