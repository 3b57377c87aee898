file(REMOVE_RECURSE
  "CMakeFiles/appstate_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/appstate_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/appstate_fuzz_replay.dir/appstate_fuzz.cpp.o"
  "CMakeFiles/appstate_fuzz_replay.dir/appstate_fuzz.cpp.o.d"
  "appstate_fuzz_replay"
  "appstate_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/appstate_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
