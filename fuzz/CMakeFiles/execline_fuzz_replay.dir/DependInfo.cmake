
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/fuzz/ReplayMain.cpp" "fuzz/CMakeFiles/execline_fuzz_replay.dir/ReplayMain.cpp.o" "gcc" "fuzz/CMakeFiles/execline_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "/work/main/platform/linux/ExecLine.cpp" "fuzz/CMakeFiles/execline_fuzz_replay.dir/__/platform/linux/ExecLine.cpp.o" "gcc" "fuzz/CMakeFiles/execline_fuzz_replay.dir/__/platform/linux/ExecLine.cpp.o.d"
  "/work/main/fuzz/execline_fuzz.cpp" "fuzz/CMakeFiles/execline_fuzz_replay.dir/execline_fuzz.cpp.o" "gcc" "fuzz/CMakeFiles/execline_fuzz_replay.dir/execline_fuzz.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
