file(REMOVE_RECURSE
  "CMakeFiles/interface_tests.dir/tests/ControlsTests.cpp.o"
  "CMakeFiles/interface_tests.dir/tests/ControlsTests.cpp.o.d"
  "CMakeFiles/interface_tests.dir/tests/GroundsTests.cpp.o"
  "CMakeFiles/interface_tests.dir/tests/GroundsTests.cpp.o.d"
  "CMakeFiles/interface_tests.dir/tests/HoldToCloseTests.cpp.o"
  "CMakeFiles/interface_tests.dir/tests/HoldToCloseTests.cpp.o.d"
  "CMakeFiles/interface_tests.dir/tests/IconsTests.cpp.o"
  "CMakeFiles/interface_tests.dir/tests/IconsTests.cpp.o.d"
  "CMakeFiles/interface_tests.dir/tests/KitTests.cpp.o"
  "CMakeFiles/interface_tests.dir/tests/KitTests.cpp.o.d"
  "CMakeFiles/interface_tests.dir/tests/LayoutTests.cpp.o"
  "CMakeFiles/interface_tests.dir/tests/LayoutTests.cpp.o.d"
  "CMakeFiles/interface_tests.dir/tests/PathDataTests.cpp.o"
  "CMakeFiles/interface_tests.dir/tests/PathDataTests.cpp.o.d"
  "CMakeFiles/interface_tests.dir/tests/WholeNumberTests.cpp.o"
  "CMakeFiles/interface_tests.dir/tests/WholeNumberTests.cpp.o.d"
  "interface_tests"
  "interface_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/interface_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
