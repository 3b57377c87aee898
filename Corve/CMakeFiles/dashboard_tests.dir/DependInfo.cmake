
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/ui/tests/Golden.cpp" "Corve/CMakeFiles/dashboard_tests.dir/__/ui/tests/Golden.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "/work/main/Corve/dashboard/tests/DashboardTextsTests.cpp" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/DashboardTextsTests.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/DashboardTextsTests.cpp.o.d"
  "/work/main/Corve/dashboard/tests/DifficultyNoteTests.cpp" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/DifficultyNoteTests.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/DifficultyNoteTests.cpp.o.d"
  "/work/main/Corve/dashboard/tests/FocusLookTests.cpp" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/FocusLookTests.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/FocusLookTests.cpp.o.d"
  "/work/main/Corve/dashboard/tests/FocusViewsTests.cpp" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/FocusViewsTests.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/FocusViewsTests.cpp.o.d"
  "/work/main/Corve/dashboard/tests/InsightsDataTests.cpp" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/InsightsDataTests.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/InsightsDataTests.cpp.o.d"
  "/work/main/Corve/dashboard/tests/InsightsViewTests.cpp" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/InsightsViewTests.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/InsightsViewTests.cpp.o.d"
  "/work/main/Corve/dashboard/tests/MilestonesTests.cpp" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/MilestonesTests.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/MilestonesTests.cpp.o.d"
  "/work/main/Corve/dashboard/tests/SoundControlsTests.cpp" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/SoundControlsTests.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/SoundControlsTests.cpp.o.d"
  "/work/main/Corve/dashboard/tests/TodayTests.cpp" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/TodayTests.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/TodayTests.cpp.o.d"
  "/work/main/Corve/dashboard/tests/TodayViewTests.cpp" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/TodayViewTests.cpp.o" "gcc" "Corve/CMakeFiles/dashboard_tests.dir/dashboard/tests/TodayViewTests.cpp.o.d"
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
