
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/platform/tests/KilledWriterTests.cpp" "platform/CMakeFiles/platform_tests.dir/tests/KilledWriterTests.cpp.o" "gcc" "platform/CMakeFiles/platform_tests.dir/tests/KilledWriterTests.cpp.o.d"
  "/work/main/platform/tests/LifetimeTests.cpp" "platform/CMakeFiles/platform_tests.dir/tests/LifetimeTests.cpp.o" "gcc" "platform/CMakeFiles/platform_tests.dir/tests/LifetimeTests.cpp.o.d"
  "/work/main/platform/tests/OwnFilesTests.cpp" "platform/CMakeFiles/platform_tests.dir/tests/OwnFilesTests.cpp.o" "gcc" "platform/CMakeFiles/platform_tests.dir/tests/OwnFilesTests.cpp.o.d"
  "/work/main/platform/tests/SimBrowserTests.cpp" "platform/CMakeFiles/platform_tests.dir/tests/SimBrowserTests.cpp.o" "gcc" "platform/CMakeFiles/platform_tests.dir/tests/SimBrowserTests.cpp.o.d"
  "/work/main/platform/tests/SimQueueTests.cpp" "platform/CMakeFiles/platform_tests.dir/tests/SimQueueTests.cpp.o" "gcc" "platform/CMakeFiles/platform_tests.dir/tests/SimQueueTests.cpp.o.d"
  "/work/main/platform/tests/SimServiceTests.cpp" "platform/CMakeFiles/platform_tests.dir/tests/SimServiceTests.cpp.o" "gcc" "platform/CMakeFiles/platform_tests.dir/tests/SimServiceTests.cpp.o.d"
  "/work/main/platform/tests/SimTimeTests.cpp" "platform/CMakeFiles/platform_tests.dir/tests/SimTimeTests.cpp.o" "gcc" "platform/CMakeFiles/platform_tests.dir/tests/SimTimeTests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
