file(REMOVE_RECURSE
  "CMakeFiles/url_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/url_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/url_fuzz_replay.dir/url_fuzz.cpp.o"
  "CMakeFiles/url_fuzz_replay.dir/url_fuzz.cpp.o.d"
  "url_fuzz_replay"
  "url_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/url_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
