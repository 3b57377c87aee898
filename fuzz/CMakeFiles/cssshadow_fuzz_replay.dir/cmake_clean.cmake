file(REMOVE_RECURSE
  "CMakeFiles/cssshadow_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/cssshadow_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/cssshadow_fuzz_replay.dir/__/Corve/interface/CSSShadow.cpp.o"
  "CMakeFiles/cssshadow_fuzz_replay.dir/__/Corve/interface/CSSShadow.cpp.o.d"
  "CMakeFiles/cssshadow_fuzz_replay.dir/__/CorveDesign/CorveColors.cpp.o"
  "CMakeFiles/cssshadow_fuzz_replay.dir/__/CorveDesign/CorveColors.cpp.o.d"
  "CMakeFiles/cssshadow_fuzz_replay.dir/__/ui/draw/Style.cpp.o"
  "CMakeFiles/cssshadow_fuzz_replay.dir/__/ui/draw/Style.cpp.o.d"
  "CMakeFiles/cssshadow_fuzz_replay.dir/cssshadow_fuzz.cpp.o"
  "CMakeFiles/cssshadow_fuzz_replay.dir/cssshadow_fuzz.cpp.o.d"
  "cssshadow_fuzz_replay"
  "cssshadow_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/cssshadow_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
