file(REMOVE_RECURSE
  "CMakeFiles/sound_tests.dir/tests/AllocationGuard.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/AllocationGuard.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/CafeTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/CafeTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/ChimeTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/ChimeTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/ConstantsTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/ConstantsTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/FireplaceTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/FireplaceTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/ForestTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/ForestTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/MixTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/MixTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/NoiseTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/NoiseTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/PrimitivesTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/PrimitivesTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/RealTimeTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/RealTimeTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/RoomVoicesTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/RoomVoicesTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/ScoreTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/ScoreTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/ScoreVoicesTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/ScoreVoicesTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/SineTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/SineTests.cpp.o.d"
  "CMakeFiles/sound_tests.dir/tests/WeatherTests.cpp.o"
  "CMakeFiles/sound_tests.dir/tests/WeatherTests.cpp.o.d"
  "sound_tests"
  "sound_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/sound_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
