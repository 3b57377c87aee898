file(REMOVE_RECURSE
  "CMakeFiles/platform_x11_tests.dir/linux/tests/QtTestMain.cpp.o"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/QtTestMain.cpp.o.d"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/x11/ContractTests.cpp.o"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/x11/ContractTests.cpp.o.d"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/x11/DegradingTests.cpp.o"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/x11/DegradingTests.cpp.o.d"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/x11/InputIdleTests.cpp.o"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/x11/InputIdleTests.cpp.o.d"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/x11/WindowServerTests.cpp.o"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/x11/WindowServerTests.cpp.o.d"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/x11/WorkspaceTests.cpp.o"
  "CMakeFiles/platform_x11_tests.dir/linux/tests/x11/WorkspaceTests.cpp.o.d"
  "platform_x11_tests"
  "platform_x11_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_x11_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
