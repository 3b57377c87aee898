file(REMOVE_RECURSE
  "CMakeFiles/statefiles_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/statefiles_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/statefiles_fuzz_replay.dir/statefiles_fuzz.cpp.o"
  "CMakeFiles/statefiles_fuzz_replay.dir/statefiles_fuzz.cpp.o.d"
  "statefiles_fuzz_replay"
  "statefiles_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/statefiles_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
