
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/Corve/enforcement/bench/BlockPanelBench.cpp" "Corve/CMakeFiles/enforcement_bench.dir/enforcement/bench/BlockPanelBench.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_bench.dir/enforcement/bench/BlockPanelBench.cpp.o.d"
  "/work/main/Corve/enforcement/bench/BrowserTabsBench.cpp" "Corve/CMakeFiles/enforcement_bench.dir/enforcement/bench/BrowserTabsBench.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_bench.dir/enforcement/bench/BrowserTabsBench.cpp.o.d"
  "/work/main/Corve/enforcement/bench/EnforcerBench.cpp" "Corve/CMakeFiles/enforcement_bench.dir/enforcement/bench/EnforcerBench.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_bench.dir/enforcement/bench/EnforcerBench.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/Corve/CMakeFiles/CorveApp.dir/DependInfo.cmake"
  "/work/main/Corve/sound/CMakeFiles/CorveSoundOutput.dir/DependInfo.cmake"
  "/work/main/Corve/sound/CMakeFiles/CorveSound.dir/DependInfo.cmake"
  "/work/main/Corve/interface/CMakeFiles/CorveInterface.dir/DependInfo.cmake"
  "/work/main/CorveDesign/CMakeFiles/CorveDesign.dir/DependInfo.cmake"
  "/work/main/ui/CMakeFiles/ui_qt.dir/DependInfo.cmake"
  "/work/main/ui/CMakeFiles/ui.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform_linux.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
