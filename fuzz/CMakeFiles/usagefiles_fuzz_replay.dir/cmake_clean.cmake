file(REMOVE_RECURSE
  "CMakeFiles/usagefiles_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/usagefiles_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/usagefiles_fuzz_replay.dir/usagefiles_fuzz.cpp.o"
  "CMakeFiles/usagefiles_fuzz_replay.dir/usagefiles_fuzz.cpp.o.d"
  "usagefiles_fuzz_replay"
  "usagefiles_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/usagefiles_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
