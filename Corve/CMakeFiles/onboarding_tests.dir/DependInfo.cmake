
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/ui/tests/Golden.cpp" "Corve/CMakeFiles/onboarding_tests.dir/__/ui/tests/Golden.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "/work/main/Corve/onboarding/tests/EntranceTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/EntranceTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/EntranceTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/FirstBlockSeedingTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/FirstBlockSeedingTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/FirstBlockSeedingTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/NumberRollTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/NumberRollTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/NumberRollTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/OnboardingCopyTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingCopyTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingCopyTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/OnboardingFiguresTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingFiguresTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingFiguresTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/OnboardingFlowTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingFlowTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingFlowTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/OnboardingKeysTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingKeysTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingKeysTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/OnboardingLinesTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingLinesTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingLinesTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/OnboardingModelTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingModelTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingModelTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/OnboardingPermissionsTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingPermissionsTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingPermissionsTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/OnboardingPlanTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingPlanTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingPlanTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/OnboardingScenesTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingScenesTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingScenesTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/OnboardingStepsTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingStepsTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/OnboardingStepsTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/PickerPanelTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/PickerPanelTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/PickerPanelTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/PlanSceneTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/PlanSceneTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/PlanSceneTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/PrimerMovesTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/PrimerMovesTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/PrimerMovesTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/PrimerViewTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/PrimerViewTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/PrimerViewTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/RevealScenesTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/RevealScenesTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/RevealScenesTests.cpp.o.d"
  "/work/main/Corve/onboarding/tests/TypedLineTests.cpp" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/TypedLineTests.cpp.o" "gcc" "Corve/CMakeFiles/onboarding_tests.dir/onboarding/tests/TypedLineTests.cpp.o.d"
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
