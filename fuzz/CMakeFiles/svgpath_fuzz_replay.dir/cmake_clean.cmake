file(REMOVE_RECURSE
  "CMakeFiles/svgpath_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/svgpath_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/svgpath_fuzz_replay.dir/__/Corve/interface/PathData.cpp.o"
  "CMakeFiles/svgpath_fuzz_replay.dir/__/Corve/interface/PathData.cpp.o.d"
  "CMakeFiles/svgpath_fuzz_replay.dir/__/ui/draw/Geometry.cpp.o"
  "CMakeFiles/svgpath_fuzz_replay.dir/__/ui/draw/Geometry.cpp.o.d"
  "CMakeFiles/svgpath_fuzz_replay.dir/__/ui/draw/Path.cpp.o"
  "CMakeFiles/svgpath_fuzz_replay.dir/__/ui/draw/Path.cpp.o.d"
  "CMakeFiles/svgpath_fuzz_replay.dir/svgpath_fuzz.cpp.o"
  "CMakeFiles/svgpath_fuzz_replay.dir/svgpath_fuzz.cpp.o.d"
  "svgpath_fuzz_replay"
  "svgpath_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/svgpath_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
