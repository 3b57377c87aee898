file(REMOVE_RECURSE
  "CMakeFiles/sound_output_tests.dir/output/tests/AudioOutputTests.cpp.o"
  "CMakeFiles/sound_output_tests.dir/output/tests/AudioOutputTests.cpp.o.d"
  "CMakeFiles/sound_output_tests.dir/output/tests/NullDeviceStreamTests.cpp.o"
  "CMakeFiles/sound_output_tests.dir/output/tests/NullDeviceStreamTests.cpp.o.d"
  "CMakeFiles/sound_output_tests.dir/output/tests/OnboardingScoreTests.cpp.o"
  "CMakeFiles/sound_output_tests.dir/output/tests/OnboardingScoreTests.cpp.o.d"
  "CMakeFiles/sound_output_tests.dir/output/tests/PortAudioBackendTests.cpp.o"
  "CMakeFiles/sound_output_tests.dir/output/tests/PortAudioBackendTests.cpp.o.d"
  "CMakeFiles/sound_output_tests.dir/output/tests/SoundscapePlayerTests.cpp.o"
  "CMakeFiles/sound_output_tests.dir/output/tests/SoundscapePlayerTests.cpp.o.d"
  "sound_output_tests"
  "sound_output_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/sound_output_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
