
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/onboarding/bench/OnboardingModelBench.cpp" "Corve/CMakeFiles/onboarding_bench.dir/onboarding/bench/OnboardingModelBench.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_bench.dir/onboarding/bench/OnboardingModelBench.cpp.o.d"
  "/work/main/Corve/onboarding/bench/OnboardingSkyBench.cpp" "Corve/CMakeFiles/onboarding_bench.dir/onboarding/bench/OnboardingSkyBench.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_bench.dir/onboarding/bench/OnboardingSkyBench.cpp.o.d"
  "/work/main/Corve/onboarding/bench/PickerBench.cpp" "Corve/CMakeFiles/onboarding_bench.dir/onboarding/bench/PickerBench.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_bench.dir/onboarding/bench/PickerBench.cpp.o.d"
  "/work/main/Corve/onboarding/bench/RollBench.cpp" "Corve/CMakeFiles/onboarding_bench.dir/onboarding/bench/RollBench.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_bench.dir/onboarding/bench/RollBench.cpp.o.d"
  "/work/main/Corve/onboarding/bench/TypedLineBench.cpp" "Corve/CMakeFiles/onboarding_bench.dir/onboarding/bench/TypedLineBench.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_bench.dir/onboarding/bench/TypedLineBench.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/Corve/CMakeFiles/CorveApp.dir/DependInfo.cmake"
  "/work/main/Corve/sound/CMakeFiles/CorveSoundOutput.dir/DependInfo.cmake"
  "/work/main/Corve/sound/CMakeFiles/CorveSound.dir/DependInfo.cmake"
  "/work/main/Corve/interface/CMakeFiles/CorveInterface.dir/DependInfo.cmake"
  "/work/main/CorveDesign/CMakeFiles/CorveDesign.dir/DependInfo.cmake"
  "/work/main/ui/CMakeFiles/ui_qt.dir/DependInfo.cmake"
  "/work/main/ui/CMakeFiles/ui.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform_linux.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
