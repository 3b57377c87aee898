file(REMOVE_RECURSE
  "CMakeFiles/platform_tests.dir/tests/KilledWriterTests.cpp.o"
  "CMakeFiles/platform_tests.dir/tests/KilledWriterTests.cpp.o.d"
  "CMakeFiles/platform_tests.dir/tests/LifetimeTests.cpp.o"
  "CMakeFiles/platform_tests.dir/tests/LifetimeTests.cpp.o.d"
  "CMakeFiles/platform_tests.dir/tests/OwnFilesTests.cpp.o"
  "CMakeFiles/platform_tests.dir/tests/OwnFilesTests.cpp.o.d"
  "CMakeFiles/platform_tests.dir/tests/SimBrowserTests.cpp.o"
  "CMakeFiles/platform_tests.dir/tests/SimBrowserTests.cpp.o.d"
  "CMakeFiles/platform_tests.dir/tests/SimQueueTests.cpp.o"
  "CMakeFiles/platform_tests.dir/tests/SimQueueTests.cpp.o.d"
  "CMakeFiles/platform_tests.dir/tests/SimServiceTests.cpp.o"
  "CMakeFiles/platform_tests.dir/tests/SimServiceTests.cpp.o.d"
  "CMakeFiles/platform_tests.dir/tests/SimTimeTests.cpp.o"
  "CMakeFiles/platform_tests.dir/tests/SimTimeTests.cpp.o.d"
  "platform_tests"
  "platform_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
