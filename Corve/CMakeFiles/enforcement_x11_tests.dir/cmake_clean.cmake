file(REMOVE_RECURSE
  "CMakeFiles/enforcement_x11_tests.dir/enforcement/tests/x11/BlockScreenOnX11Tests.cpp.o"
  "CMakeFiles/enforcement_x11_tests.dir/enforcement/tests/x11/BlockScreenOnX11Tests.cpp.o.d"
  "CMakeFiles/enforcement_x11_tests.dir/enforcement/tests/x11/BrowserTabsOnX11Tests.cpp.o"
  "CMakeFiles/enforcement_x11_tests.dir/enforcement/tests/x11/BrowserTabsOnX11Tests.cpp.o.d"
  "CMakeFiles/enforcement_x11_tests.dir/enforcement/tests/x11/GuardOnX11Tests.cpp.o"
  "CMakeFiles/enforcement_x11_tests.dir/enforcement/tests/x11/GuardOnX11Tests.cpp.o.d"
  "CMakeFiles/enforcement_x11_tests.dir/enforcement/tests/x11/QtApplicationMain.cpp.o"
  "CMakeFiles/enforcement_x11_tests.dir/enforcement/tests/x11/QtApplicationMain.cpp.o.d"
  "enforcement_x11_tests"
  "enforcement_x11_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/enforcement_x11_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
