file(REMOVE_RECURSE
  "CMakeFiles/updatearchive_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/updatearchive_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/updatearchive_fuzz_replay.dir/__/Corve/settings/UpdaterPackage.cpp.o"
  "CMakeFiles/updatearchive_fuzz_replay.dir/__/Corve/settings/UpdaterPackage.cpp.o.d"
  "CMakeFiles/updatearchive_fuzz_replay.dir/__/platform/HttpClient.cpp.o"
  "CMakeFiles/updatearchive_fuzz_replay.dir/__/platform/HttpClient.cpp.o.d"
  "CMakeFiles/updatearchive_fuzz_replay.dir/__/platform/HttpReceiver.cpp.o"
  "CMakeFiles/updatearchive_fuzz_replay.dir/__/platform/HttpReceiver.cpp.o.d"
  "CMakeFiles/updatearchive_fuzz_replay.dir/updatearchive_fuzz.cpp.o"
  "CMakeFiles/updatearchive_fuzz_replay.dir/updatearchive_fuzz.cpp.o.d"
  "updatearchive_fuzz_replay"
  "updatearchive_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/updatearchive_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
