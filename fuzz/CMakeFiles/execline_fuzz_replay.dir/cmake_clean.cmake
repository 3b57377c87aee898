file(REMOVE_RECURSE
  "CMakeFiles/execline_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/execline_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/execline_fuzz_replay.dir/__/platform/linux/ExecLine.cpp.o"
  "CMakeFiles/execline_fuzz_replay.dir/__/platform/linux/ExecLine.cpp.o.d"
  "CMakeFiles/execline_fuzz_replay.dir/execline_fuzz.cpp.o"
  "CMakeFiles/execline_fuzz_replay.dir/execline_fuzz.cpp.o.d"
  "execline_fuzz_replay"
  "execline_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/execline_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
