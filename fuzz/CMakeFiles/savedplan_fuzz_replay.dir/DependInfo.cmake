
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/fuzz/ReplayMain.cpp" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/ReplayMain.cpp.o" "gcc" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "/work/main/Corve/account/AccountRecords.cpp" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/account/AccountRecords.cpp.o" "gcc" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/account/AccountRecords.cpp.o.d"
  "/work/main/Corve/onboarding/GoalPhrasing.cpp" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/GoalPhrasing.cpp.o" "gcc" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/GoalPhrasing.cpp.o.d"
  "/work/main/Corve/onboarding/OnboardingCatalogue.cpp" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingCatalogue.cpp.o" "gcc" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingCatalogue.cpp.o.d"
  "/work/main/Corve/onboarding/OnboardingFigures.cpp" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingFigures.cpp.o" "gcc" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingFigures.cpp.o.d"
  "/work/main/Corve/onboarding/OnboardingPermission.cpp" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingPermission.cpp.o" "gcc" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingPermission.cpp.o.d"
  "/work/main/Corve/onboarding/OnboardingPlan.cpp" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingPlan.cpp.o" "gcc" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingPlan.cpp.o.d"
  "/work/main/Corve/onboarding/OnboardingSteps.cpp" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingSteps.cpp.o" "gcc" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingSteps.cpp.o.d"
  "/work/main/fuzz/savedplan_fuzz.cpp" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/savedplan_fuzz.cpp.o" "gcc" "fuzz/CMakeFiles/savedplan_fuzz_replay.dir/savedplan_fuzz.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
