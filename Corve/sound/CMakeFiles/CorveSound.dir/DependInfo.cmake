
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/sound/dsp/Chime.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Chime.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Chime.cpp.o.d"
  "/work/main/Corve/sound/dsp/Filters.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Filters.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Filters.cpp.o.d"
  "/work/main/Corve/sound/dsp/Modulators.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Modulators.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Modulators.cpp.o.d"
  "/work/main/Corve/sound/dsp/Noise.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Noise.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Noise.cpp.o.d"
  "/work/main/Corve/sound/dsp/Room.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Room.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Room.cpp.o.d"
  "/work/main/Corve/sound/dsp/Voices.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Voices.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/dsp/Voices.cpp.o.d"
  "/work/main/Corve/sound/scapes/Cafe.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Cafe.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Cafe.cpp.o.d"
  "/work/main/Corve/sound/scapes/Fireplace.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Fireplace.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Fireplace.cpp.o.d"
  "/work/main/Corve/sound/scapes/Forest.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Forest.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Forest.cpp.o.d"
  "/work/main/Corve/sound/scapes/Mix.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Mix.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Mix.cpp.o.d"
  "/work/main/Corve/sound/scapes/Ocean.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Ocean.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Ocean.cpp.o.d"
  "/work/main/Corve/sound/scapes/Rain.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Rain.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Rain.cpp.o.d"
  "/work/main/Corve/sound/scapes/Soundscape.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Soundscape.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Soundscape.cpp.o.d"
  "/work/main/Corve/sound/scapes/SoundscapeRenderer.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/SoundscapeRenderer.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/SoundscapeRenderer.cpp.o.d"
  "/work/main/Corve/sound/scapes/Stream.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Stream.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Stream.cpp.o.d"
  "/work/main/Corve/sound/scapes/Wind.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Wind.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/scapes/Wind.cpp.o.d"
  "/work/main/Corve/sound/score/Hall.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/score/Hall.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/score/Hall.cpp.o.d"
  "/work/main/Corve/sound/score/Score.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/score/Score.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/score/Score.cpp.o.d"
  "/work/main/Corve/sound/score/ScoreRenderer.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/score/ScoreRenderer.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/score/ScoreRenderer.cpp.o.d"
  "/work/main/Corve/sound/score/ScoreVoices.cpp" "Corve/sound/CMakeFiles/CorveSound.dir/score/ScoreVoices.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSound.dir/score/ScoreVoices.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
