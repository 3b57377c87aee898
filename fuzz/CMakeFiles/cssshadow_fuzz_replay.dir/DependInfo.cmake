
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/fuzz/ReplayMain.cpp" "fuzz/CMakeFiles/cssshadow_fuzz_replay.dir/ReplayMain.cpp.o" "gcc" "fuzz/CMakeFiles/cssshadow_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "/work/main/Corve/interface/CSSShadow.cpp" "fuzz/CMakeFiles/cssshadow_fuzz_replay.dir/__/Corve/interface/CSSShadow.cpp.o" "gcc" "fuzz/CMakeFiles/cssshadow_fuzz_replay.dir/__/Corve/interface/CSSShadow.cpp.o.d"
  "/work/main/CorveDesign/CorveColors.cpp" "fuzz/CMakeFiles/cssshadow_fuzz_replay.dir/__/CorveDesign/CorveColors.cpp.o" "gcc" "fuzz/CMakeFiles/cssshadow_fuzz_replay.dir/__/CorveDesign/CorveColors.cpp.o.d"
  "/work/main/ui/draw/Style.cpp" "fuzz/CMakeFiles/cssshadow_fuzz_replay.dir/__/ui/draw/Style.cpp.o" "gcc" "fuzz/CMakeFiles/cssshadow_fuzz_replay.dir/__/ui/draw/Style.cpp.o.d"
  "/work/main/fuzz/cssshadow_fuzz.cpp" "fuzz/CMakeFiles/cssshadow_fuzz_replay.dir/cssshadow_fuzz.cpp.o" "gcc" "fuzz/CMakeFiles/cssshadow_fuzz_replay.dir/cssshadow_fuzz.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
