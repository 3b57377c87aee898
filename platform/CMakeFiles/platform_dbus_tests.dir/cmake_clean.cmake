file(REMOVE_RECURSE
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/QtTestMain.cpp.o"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/QtTestMain.cpp.o.d"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/FileManagerTests.cpp.o"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/FileManagerTests.cpp.o.d"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/KWinTests.cpp.o"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/KWinTests.cpp.o.d"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/KeychainTests.cpp.o"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/KeychainTests.cpp.o.d"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/NotificationTests.cpp.o"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/NotificationTests.cpp.o.d"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/PowerAssertionTests.cpp.o"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/PowerAssertionTests.cpp.o.d"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/SessionIdleTests.cpp.o"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/SessionIdleTests.cpp.o.d"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/SystemEventTests.cpp.o"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/SystemEventTests.cpp.o.d"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/WatchdogAgentTests.cpp.o"
  "CMakeFiles/platform_dbus_tests.dir/linux/tests/dbus/WatchdogAgentTests.cpp.o.d"
  "platform_dbus_tests"
  "platform_dbus_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_dbus_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
