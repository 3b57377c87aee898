file(REMOVE_RECURSE
  "CMakeFiles/httpreceiver_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/httpreceiver_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/httpreceiver_fuzz_replay.dir/__/platform/HttpClient.cpp.o"
  "CMakeFiles/httpreceiver_fuzz_replay.dir/__/platform/HttpClient.cpp.o.d"
  "CMakeFiles/httpreceiver_fuzz_replay.dir/__/platform/HttpReceiver.cpp.o"
  "CMakeFiles/httpreceiver_fuzz_replay.dir/__/platform/HttpReceiver.cpp.o.d"
  "CMakeFiles/httpreceiver_fuzz_replay.dir/httpreceiver_fuzz.cpp.o"
  "CMakeFiles/httpreceiver_fuzz_replay.dir/httpreceiver_fuzz.cpp.o.d"
  "httpreceiver_fuzz_replay"
  "httpreceiver_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/httpreceiver_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
