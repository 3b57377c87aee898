
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/interface/tests/ControlsTests.cpp" "Corve/interface/CMakeFiles/interface_tests.dir/tests/ControlsTests.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_tests.dir/tests/ControlsTests.cpp.o.d"
  "/work/main/Corve/interface/tests/GroundsTests.cpp" "Corve/interface/CMakeFiles/interface_tests.dir/tests/GroundsTests.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_tests.dir/tests/GroundsTests.cpp.o.d"
  "/work/main/Corve/interface/tests/HoldToCloseTests.cpp" "Corve/interface/CMakeFiles/interface_tests.dir/tests/HoldToCloseTests.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_tests.dir/tests/HoldToCloseTests.cpp.o.d"
  "/work/main/Corve/interface/tests/IconsTests.cpp" "Corve/interface/CMakeFiles/interface_tests.dir/tests/IconsTests.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_tests.dir/tests/IconsTests.cpp.o.d"
  "/work/main/Corve/interface/tests/KitTests.cpp" "Corve/interface/CMakeFiles/interface_tests.dir/tests/KitTests.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_tests.dir/tests/KitTests.cpp.o.d"
  "/work/main/Corve/interface/tests/LayoutTests.cpp" "Corve/interface/CMakeFiles/interface_tests.dir/tests/LayoutTests.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_tests.dir/tests/LayoutTests.cpp.o.d"
  "/work/main/Corve/interface/tests/PathDataTests.cpp" "Corve/interface/CMakeFiles/interface_tests.dir/tests/PathDataTests.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_tests.dir/tests/PathDataTests.cpp.o.d"
  "/work/main/Corve/interface/tests/WholeNumberTests.cpp" "Corve/interface/CMakeFiles/interface_tests.dir/tests/WholeNumberTests.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_tests.dir/tests/WholeNumberTests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/Corve/interface/CMakeFiles/CorveInterface.dir/DependInfo.cmake"
  "/work/main/CorveDesign/CMakeFiles/CorveDesign.dir/DependInfo.cmake"
  "/work/main/ui/CMakeFiles/ui.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
