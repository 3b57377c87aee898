file(REMOVE_RECURSE
  "CMakeFiles/enforcement_wayland_tests.dir/enforcement/tests/wayland/BlockScreenOnGnomeTests.cpp.o"
  "CMakeFiles/enforcement_wayland_tests.dir/enforcement/tests/wayland/BlockScreenOnGnomeTests.cpp.o.d"
  "CMakeFiles/enforcement_wayland_tests.dir/enforcement/tests/wayland/BlockScreenOnKWinTests.cpp.o"
  "CMakeFiles/enforcement_wayland_tests.dir/enforcement/tests/wayland/BlockScreenOnKWinTests.cpp.o.d"
  "CMakeFiles/enforcement_wayland_tests.dir/enforcement/tests/wayland/BlockScreenOnSwayTests.cpp.o"
  "CMakeFiles/enforcement_wayland_tests.dir/enforcement/tests/wayland/BlockScreenOnSwayTests.cpp.o.d"
  "CMakeFiles/enforcement_wayland_tests.dir/enforcement/tests/x11/QtApplicationMain.cpp.o"
  "CMakeFiles/enforcement_wayland_tests.dir/enforcement/tests/x11/QtApplicationMain.cpp.o.d"
  "enforcement_wayland_tests"
  "enforcement_wayland_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/enforcement_wayland_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
