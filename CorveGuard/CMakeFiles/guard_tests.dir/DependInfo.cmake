
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/CorveGuard/tests/GuardProgramTests.cpp" "CorveGuard/CMakeFiles/guard_tests.dir/tests/GuardProgramTests.cpp.o" "gcc" "CorveGuard/CMakeFiles/guard_tests.dir/tests/GuardProgramTests.cpp.o.d"
  "/work/main/CorveGuard/tests/LinuxGuardPlatformTests.cpp" "CorveGuard/CMakeFiles/guard_tests.dir/tests/LinuxGuardPlatformTests.cpp.o" "gcc" "CorveGuard/CMakeFiles/guard_tests.dir/tests/LinuxGuardPlatformTests.cpp.o.d"
  "/work/main/CorveGuard/tests/WatchdogTests.cpp" "CorveGuard/CMakeFiles/guard_tests.dir/tests/WatchdogTests.cpp.o" "gcc" "CorveGuard/CMakeFiles/guard_tests.dir/tests/WatchdogTests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/CorveGuard/CMakeFiles/CorveGuardCore.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
