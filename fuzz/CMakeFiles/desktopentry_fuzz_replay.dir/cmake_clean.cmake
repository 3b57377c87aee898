file(REMOVE_RECURSE
  "CMakeFiles/desktopentry_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/desktopentry_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/desktopentry_fuzz_replay.dir/__/platform/linux/DesktopEntryFile.cpp.o"
  "CMakeFiles/desktopentry_fuzz_replay.dir/__/platform/linux/DesktopEntryFile.cpp.o.d"
  "CMakeFiles/desktopentry_fuzz_replay.dir/desktopentry_fuzz.cpp.o"
  "CMakeFiles/desktopentry_fuzz_replay.dir/desktopentry_fuzz.cpp.o.d"
  "desktopentry_fuzz_replay"
  "desktopentry_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/desktopentry_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
