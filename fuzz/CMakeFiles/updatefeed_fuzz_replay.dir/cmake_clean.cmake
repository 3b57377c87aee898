file(REMOVE_RECURSE
  "CMakeFiles/updatefeed_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/updatefeed_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/updatefeed_fuzz_replay.dir/__/Corve/settings/UpdaterPackage.cpp.o"
  "CMakeFiles/updatefeed_fuzz_replay.dir/__/Corve/settings/UpdaterPackage.cpp.o.d"
  "CMakeFiles/updatefeed_fuzz_replay.dir/__/platform/HttpClient.cpp.o"
  "CMakeFiles/updatefeed_fuzz_replay.dir/__/platform/HttpClient.cpp.o.d"
  "CMakeFiles/updatefeed_fuzz_replay.dir/__/platform/HttpReceiver.cpp.o"
  "CMakeFiles/updatefeed_fuzz_replay.dir/__/platform/HttpReceiver.cpp.o.d"
  "CMakeFiles/updatefeed_fuzz_replay.dir/updatefeed_fuzz.cpp.o"
  "CMakeFiles/updatefeed_fuzz_replay.dir/updatefeed_fuzz.cpp.o.d"
  "updatefeed_fuzz_replay"
  "updatefeed_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/updatefeed_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
