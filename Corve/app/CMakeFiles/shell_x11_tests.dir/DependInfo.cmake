
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/app/tests/x11/HoldOnX11Tests.cpp" "Corve/app/CMakeFiles/shell_x11_tests.dir/tests/x11/HoldOnX11Tests.cpp.o" "gcc" "Corve/app/CMakeFiles/shell_x11_tests.dir/tests/x11/HoldOnX11Tests.cpp.o.d"
  "/work/main/Corve/app/tests/x11/MenuBarOnX11Tests.cpp" "Corve/app/CMakeFiles/shell_x11_tests.dir/tests/x11/MenuBarOnX11Tests.cpp.o" "gcc" "Corve/app/CMakeFiles/shell_x11_tests.dir/tests/x11/MenuBarOnX11Tests.cpp.o.d"
  "/work/main/Corve/app/tests/x11/PlanOnX11Tests.cpp" "Corve/app/CMakeFiles/shell_x11_tests.dir/tests/x11/PlanOnX11Tests.cpp.o" "gcc" "Corve/app/CMakeFiles/shell_x11_tests.dir/tests/x11/PlanOnX11Tests.cpp.o.d"
  "/work/main/Corve/app/tests/x11/QuitOnX11Tests.cpp" "Corve/app/CMakeFiles/shell_x11_tests.dir/tests/x11/QuitOnX11Tests.cpp.o" "gcc" "Corve/app/CMakeFiles/shell_x11_tests.dir/tests/x11/QuitOnX11Tests.cpp.o.d"
  "/work/main/Corve/app/tests/x11/ShellOnX11Tests.cpp" "Corve/app/CMakeFiles/shell_x11_tests.dir/tests/x11/ShellOnX11Tests.cpp.o" "gcc" "Corve/app/CMakeFiles/shell_x11_tests.dir/tests/x11/ShellOnX11Tests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
