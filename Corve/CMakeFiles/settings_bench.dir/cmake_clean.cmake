file(REMOVE_RECURSE
  "CMakeFiles/settings_bench.dir/settings/bench/DownloadMemoryBench.cpp.o"
  "CMakeFiles/settings_bench.dir/settings/bench/DownloadMemoryBench.cpp.o.d"
  "CMakeFiles/settings_bench.dir/settings/bench/SettingsBench.cpp.o"
  "CMakeFiles/settings_bench.dir/settings/bench/SettingsBench.cpp.o.d"
  "CMakeFiles/settings_bench.dir/settings/bench/UpdaterBench.cpp.o"
  "CMakeFiles/settings_bench.dir/settings/bench/UpdaterBench.cpp.o.d"
  "settings_bench"
  "settings_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/settings_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
