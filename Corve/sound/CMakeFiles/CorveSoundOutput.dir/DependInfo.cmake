
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/sound/output/AudioOutput.cpp" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/AudioOutput.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/AudioOutput.cpp.o.d"
  "/work/main/Corve/sound/output/AudioSource.cpp" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/AudioSource.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/AudioSource.cpp.o.d"
  "/work/main/Corve/sound/output/FakeAudioBackend.cpp" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/FakeAudioBackend.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/FakeAudioBackend.cpp.o.d"
  "/work/main/Corve/sound/output/KeepAwake.cpp" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/KeepAwake.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/KeepAwake.cpp.o.d"
  "/work/main/Corve/sound/output/OnboardingScore.cpp" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/OnboardingScore.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/OnboardingScore.cpp.o.d"
  "/work/main/Corve/sound/output/OnboardingSoundtrack.cpp" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/OnboardingSoundtrack.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/OnboardingSoundtrack.cpp.o.d"
  "/work/main/Corve/sound/output/PortAudioBackend.cpp" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/PortAudioBackend.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/PortAudioBackend.cpp.o.d"
  "/work/main/Corve/sound/output/SoundscapePlayer.cpp" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/SoundscapePlayer.cpp.o" "gcc" "Corve/sound/CMakeFiles/CorveSoundOutput.dir/output/SoundscapePlayer.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/Corve/sound/CMakeFiles/CorveSound.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
