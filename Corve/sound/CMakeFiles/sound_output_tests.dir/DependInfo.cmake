
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/sound/output/tests/AudioOutputTests.cpp" "Corve/sound/CMakeFiles/sound_output_tests.dir/output/tests/AudioOutputTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_output_tests.dir/output/tests/AudioOutputTests.cpp.o.d"
  "/work/main/Corve/sound/output/tests/NullDeviceStreamTests.cpp" "Corve/sound/CMakeFiles/sound_output_tests.dir/output/tests/NullDeviceStreamTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_output_tests.dir/output/tests/NullDeviceStreamTests.cpp.o.d"
  "/work/main/Corve/sound/output/tests/OnboardingScoreTests.cpp" "Corve/sound/CMakeFiles/sound_output_tests.dir/output/tests/OnboardingScoreTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_output_tests.dir/output/tests/OnboardingScoreTests.cpp.o.d"
  "/work/main/Corve/sound/output/tests/PortAudioBackendTests.cpp" "Corve/sound/CMakeFiles/sound_output_tests.dir/output/tests/PortAudioBackendTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_output_tests.dir/output/tests/PortAudioBackendTests.cpp.o.d"
  "/work/main/Corve/sound/output/tests/SoundscapePlayerTests.cpp" "Corve/sound/CMakeFiles/sound_output_tests.dir/output/tests/SoundscapePlayerTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_output_tests.dir/output/tests/SoundscapePlayerTests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/Corve/sound/CMakeFiles/CorveSoundOutput.dir/DependInfo.cmake"
  "/work/main/Corve/sound/CMakeFiles/CorveSound.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
