file(REMOVE_RECURSE
  "CMakeFiles/CorveSoundOutput.dir/output/AudioOutput.cpp.o"
  "CMakeFiles/CorveSoundOutput.dir/output/AudioOutput.cpp.o.d"
  "CMakeFiles/CorveSoundOutput.dir/output/AudioSource.cpp.o"
  "CMakeFiles/CorveSoundOutput.dir/output/AudioSource.cpp.o.d"
  "CMakeFiles/CorveSoundOutput.dir/output/FakeAudioBackend.cpp.o"
  "CMakeFiles/CorveSoundOutput.dir/output/FakeAudioBackend.cpp.o.d"
  "CMakeFiles/CorveSoundOutput.dir/output/KeepAwake.cpp.o"
  "CMakeFiles/CorveSoundOutput.dir/output/KeepAwake.cpp.o.d"
  "CMakeFiles/CorveSoundOutput.dir/output/OnboardingScore.cpp.o"
  "CMakeFiles/CorveSoundOutput.dir/output/OnboardingScore.cpp.o.d"
  "CMakeFiles/CorveSoundOutput.dir/output/OnboardingSoundtrack.cpp.o"
  "CMakeFiles/CorveSoundOutput.dir/output/OnboardingSoundtrack.cpp.o.d"
  "CMakeFiles/CorveSoundOutput.dir/output/PortAudioBackend.cpp.o"
  "CMakeFiles/CorveSoundOutput.dir/output/PortAudioBackend.cpp.o.d"
  "CMakeFiles/CorveSoundOutput.dir/output/SoundscapePlayer.cpp.o"
  "CMakeFiles/CorveSoundOutput.dir/output/SoundscapePlayer.cpp.o.d"
  "libCorveSoundOutput.a"
  "libCorveSoundOutput.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/CorveSoundOutput.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
