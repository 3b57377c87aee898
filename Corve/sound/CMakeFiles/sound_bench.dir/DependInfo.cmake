
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/sound/bench/MixBench.cpp" "Corve/sound/CMakeFiles/sound_bench.dir/bench/MixBench.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_bench.dir/bench/MixBench.cpp.o.d"
  "/work/main/Corve/sound/bench/PlacesBench.cpp" "Corve/sound/CMakeFiles/sound_bench.dir/bench/PlacesBench.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_bench.dir/bench/PlacesBench.cpp.o.d"
  "/work/main/Corve/sound/bench/ScoreBench.cpp" "Corve/sound/CMakeFiles/sound_bench.dir/bench/ScoreBench.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_bench.dir/bench/ScoreBench.cpp.o.d"
  "/work/main/Corve/sound/bench/SoundBench.cpp" "Corve/sound/CMakeFiles/sound_bench.dir/bench/SoundBench.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_bench.dir/bench/SoundBench.cpp.o.d"
  "/work/main/Corve/sound/bench/WeatherBench.cpp" "Corve/sound/CMakeFiles/sound_bench.dir/bench/WeatherBench.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_bench.dir/bench/WeatherBench.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/Corve/sound/CMakeFiles/CorveSound.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
