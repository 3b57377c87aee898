
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/platform/linux/tests/QtTestMain.cpp" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/QtTestMain.cpp.o" "gcc" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/QtTestMain.cpp.o.d"
  "/work/main/platform/linux/tests/dbus/FileManagerTests.cpp" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/FileManagerTests.cpp.o" "gcc" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/FileManagerTests.cpp.o.d"
  "/work/main/platform/linux/tests/dbus/KWinTests.cpp" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/KWinTests.cpp.o" "gcc" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/KWinTests.cpp.o.d"
  "/work/main/platform/linux/tests/dbus/KeychainTests.cpp" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/KeychainTests.cpp.o" "gcc" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/KeychainTests.cpp.o.d"
  "/work/main/platform/linux/tests/dbus/NotificationTests.cpp" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/NotificationTests.cpp.o" "gcc" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/NotificationTests.cpp.o.d"
  "/work/main/platform/linux/tests/dbus/PowerAssertionTests.cpp" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/PowerAssertionTests.cpp.o" "gcc" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/PowerAssertionTests.cpp.o.d"
  "/work/main/platform/linux/tests/dbus/SessionIdleTests.cpp" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/SessionIdleTests.cpp.o" "gcc" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/SessionIdleTests.cpp.o.d"
  "/work/main/platform/linux/tests/dbus/SystemEventTests.cpp" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/SystemEventTests.cpp.o" "gcc" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/SystemEventTests.cpp.o.d"
  "/work/main/platform/linux/tests/dbus/WatchdogAgentTests.cpp" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/WatchdogAgentTests.cpp.o" "gcc" "platform/CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/WatchdogAgentTests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/platform/CMakeFiles/platform_linux.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
