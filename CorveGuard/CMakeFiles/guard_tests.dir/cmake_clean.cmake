file(REMOVE_RECURSE
  "CMakeFiles/guard_tests.dir/tests/GuardProgramTests.cpp.o"
  "CMakeFiles/guard_tests.dir/tests/GuardProgramTests.cpp.o.d"
  "CMakeFiles/guard_tests.dir/tests/LinuxGuardPlatformTests.cpp.o"
  "CMakeFiles/guard_tests.dir/tests/LinuxGuardPlatformTests.cpp.o.d"
  "CMakeFiles/guard_tests.dir/tests/WatchdogTests.cpp.o"
  "CMakeFiles/guard_tests.dir/tests/WatchdogTests.cpp.o.d"
  "guard_tests"
  "guard_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/guard_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
