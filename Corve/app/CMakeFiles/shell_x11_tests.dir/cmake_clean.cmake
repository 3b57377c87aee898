file(REMOVE_RECURSE
  "CMakeFiles/shell_x11_tests.dir/tests/x11/HoldOnX11Tests.cpp.o"
  "CMakeFiles/shell_x11_tests.dir/tests/x11/HoldOnX11Tests.cpp.o.d"
  "CMakeFiles/shell_x11_tests.dir/tests/x11/MenuBarOnX11Tests.cpp.o"
  "CMakeFiles/shell_x11_tests.dir/tests/x11/MenuBarOnX11Tests.cpp.o.d"
  "CMakeFiles/shell_x11_tests.dir/tests/x11/PlanOnX11Tests.cpp.o"
  "CMakeFiles/shell_x11_tests.dir/tests/x11/PlanOnX11Tests.cpp.o.d"
  "CMakeFiles/shell_x11_tests.dir/tests/x11/QuitOnX11Tests.cpp.o"
  "CMakeFiles/shell_x11_tests.dir/tests/x11/QuitOnX11Tests.cpp.o.d"
  "CMakeFiles/shell_x11_tests.dir/tests/x11/ShellOnX11Tests.cpp.o"
  "CMakeFiles/shell_x11_tests.dir/tests/x11/ShellOnX11Tests.cpp.o.d"
  "shell_x11_tests"
  "shell_x11_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/shell_x11_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
