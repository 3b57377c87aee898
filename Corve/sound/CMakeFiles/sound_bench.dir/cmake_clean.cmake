file(REMOVE_RECURSE
  "CMakeFiles/sound_bench.dir/bench/MixBench.cpp.o"
  "CMakeFiles/sound_bench.dir/bench/MixBench.cpp.o.d"
  "CMakeFiles/sound_bench.dir/bench/PlacesBench.cpp.o"
  "CMakeFiles/sound_bench.dir/bench/PlacesBench.cpp.o.d"
  "CMakeFiles/sound_bench.dir/bench/ScoreBench.cpp.o"
  "CMakeFiles/sound_bench.dir/bench/ScoreBench.cpp.o.d"
  "CMakeFiles/sound_bench.dir/bench/SoundBench.cpp.o"
  "CMakeFiles/sound_bench.dir/bench/SoundBench.cpp.o.d"
  "CMakeFiles/sound_bench.dir/bench/WeatherBench.cpp.o"
  "CMakeFiles/sound_bench.dir/bench/WeatherBench.cpp.o.d"
  "sound_bench"
  "sound_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/sound_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
