
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/sound/tests/AllocationGuard.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/AllocationGuard.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/AllocationGuard.cpp.o.d"
  "/work/main/Corve/sound/tests/CafeTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/CafeTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/CafeTests.cpp.o.d"
  "/work/main/Corve/sound/tests/ChimeTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/ChimeTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/ChimeTests.cpp.o.d"
  "/work/main/Corve/sound/tests/ConstantsTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/ConstantsTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/ConstantsTests.cpp.o.d"
  "/work/main/Corve/sound/tests/FireplaceTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/FireplaceTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/FireplaceTests.cpp.o.d"
  "/work/main/Corve/sound/tests/ForestTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/ForestTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/ForestTests.cpp.o.d"
  "/work/main/Corve/sound/tests/MixTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/MixTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/MixTests.cpp.o.d"
  "/work/main/Corve/sound/tests/NoiseTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/NoiseTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/NoiseTests.cpp.o.d"
  "/work/main/Corve/sound/tests/PrimitivesTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/PrimitivesTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/PrimitivesTests.cpp.o.d"
  "/work/main/Corve/sound/tests/RealTimeTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/RealTimeTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/RealTimeTests.cpp.o.d"
  "/work/main/Corve/sound/tests/RoomVoicesTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/RoomVoicesTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/RoomVoicesTests.cpp.o.d"
  "/work/main/Corve/sound/tests/ScoreTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/ScoreTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/ScoreTests.cpp.o.d"
  "/work/main/Corve/sound/tests/ScoreVoicesTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/ScoreVoicesTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/ScoreVoicesTests.cpp.o.d"
  "/work/main/Corve/sound/tests/SineTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/SineTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/SineTests.cpp.o.d"
  "/work/main/Corve/sound/tests/WeatherTests.cpp" "Corve/sound/CMakeFiles/sound_tests.dir/tests/WeatherTests.cpp.o" "gcc" "Corve/sound/CMakeFiles/sound_tests.dir/tests/WeatherTests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/Corve/sound/CMakeFiles/CorveSound.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
