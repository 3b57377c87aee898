file(REMOVE_RECURSE
  "CMakeFiles/platform_browser_tests.dir/linux/tests/QtTestMain.cpp.o"
  "CMakeFiles/platform_browser_tests.dir/linux/tests/QtTestMain.cpp.o.d"
  "CMakeFiles/platform_browser_tests.dir/linux/tests/browser/BrowserTests.cpp.o"
  "CMakeFiles/platform_browser_tests.dir/linux/tests/browser/BrowserTests.cpp.o.d"
  "platform_browser_tests"
  "platform_browser_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_browser_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
