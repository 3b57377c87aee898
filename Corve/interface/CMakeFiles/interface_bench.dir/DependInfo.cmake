
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/interface/bench/ControlsBench.cpp" "Corve/interface/CMakeFiles/interface_bench.dir/bench/ControlsBench.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_bench.dir/bench/ControlsBench.cpp.o.d"
  "/work/main/Corve/interface/bench/HoldToCloseBench.cpp" "Corve/interface/CMakeFiles/interface_bench.dir/bench/HoldToCloseBench.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_bench.dir/bench/HoldToCloseBench.cpp.o.d"
  "/work/main/Corve/interface/bench/InterfaceBench.cpp" "Corve/interface/CMakeFiles/interface_bench.dir/bench/InterfaceBench.cpp.o" "gcc" "Corve/interface/CMakeFiles/interface_bench.dir/bench/InterfaceBench.cpp.o.d"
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
