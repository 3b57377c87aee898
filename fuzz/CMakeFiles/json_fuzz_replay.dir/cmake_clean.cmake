file(REMOVE_RECURSE
  "CMakeFiles/json_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/json_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/json_fuzz_replay.dir/json_fuzz.cpp.o"
  "CMakeFiles/json_fuzz_replay.dir/json_fuzz.cpp.o.d"
  "json_fuzz_replay"
  "json_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/json_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
