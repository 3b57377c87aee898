file(REMOVE_RECURSE
  "CMakeFiles/dashboard_tests.dir/__/ui/tests/Golden.cpp.o"
  "CMakeFiles/dashboard_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/DashboardTextsTests.cpp.o"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/DashboardTextsTests.cpp.o.d"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/DifficultyNoteTests.cpp.o"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/DifficultyNoteTests.cpp.o.d"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/FocusLookTests.cpp.o"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/FocusLookTests.cpp.o.d"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/FocusViewsTests.cpp.o"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/FocusViewsTests.cpp.o.d"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/InsightsDataTests.cpp.o"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/InsightsDataTests.cpp.o.d"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/InsightsViewTests.cpp.o"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/InsightsViewTests.cpp.o.d"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/MilestonesTests.cpp.o"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/MilestonesTests.cpp.o.d"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/SoundControlsTests.cpp.o"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/SoundControlsTests.cpp.o.d"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/TodayTests.cpp.o"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/TodayTests.cpp.o.d"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/TodayViewTests.cpp.o"
  "CMakeFiles/dashboard_tests.dir/dashboard/tests/TodayViewTests.cpp.o.d"
  "dashboard_tests"
  "dashboard_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/dashboard_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
