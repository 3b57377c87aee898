file(REMOVE_RECURSE
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/QtTestMain.cpp.o"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/QtTestMain.cpp.o.d"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/wayland/BrowserOnSwayTests.cpp.o"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/wayland/BrowserOnSwayTests.cpp.o.d"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/wayland/HyprlandTests.cpp.o"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/wayland/HyprlandTests.cpp.o.d"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/wayland/KWinTests.cpp.o"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/wayland/KWinTests.cpp.o.d"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/wayland/ProbeTests.cpp.o"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/wayland/ProbeTests.cpp.o.d"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/wayland/SwayTests.cpp.o"
  "CMakeFiles/platform_wayland_tests.dir/linux/tests/wayland/SwayTests.cpp.o.d"
  "platform_wayland_tests"
  "platform_wayland_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_wayland_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
