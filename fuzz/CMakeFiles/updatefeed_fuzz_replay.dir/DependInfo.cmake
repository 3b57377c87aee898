
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/fuzz/ReplayMain.cpp" "fuzz/CMakeFiles/updatefeed_fuzz_replay.dir/ReplayMain.cpp.o" "gcc" "fuzz/CMakeFiles/updatefeed_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "/work/main/Corve/settings/UpdaterPackage.cpp" "fuzz/CMakeFiles/updatefeed_fuzz_replay.dir/__/Corve/settings/UpdaterPackage.cpp.o" "gcc" "fuzz/CMakeFiles/updatefeed_fuzz_replay.dir/__/Corve/settings/UpdaterPackage.cpp.o.d"
  "/work/main/platform/HttpClient.cpp" "fuzz/CMakeFiles/updatefeed_fuzz_replay.dir/__/platform/HttpClient.cpp.o" "gcc" "fuzz/CMakeFiles/updatefeed_fuzz_replay.dir/__/platform/HttpClient.cpp.o.d"
  "/work/main/platform/HttpReceiver.cpp" "fuzz/CMakeFiles/updatefeed_fuzz_replay.dir/__/platform/HttpReceiver.cpp.o" "gcc" "fuzz/CMakeFiles/updatefeed_fuzz_replay.dir/__/platform/HttpReceiver.cpp.o.d"
  "/work/main/fuzz/updatefeed_fuzz.cpp" "fuzz/CMakeFiles/updatefeed_fuzz_replay.dir/updatefeed_fuzz.cpp.o" "gcc" "fuzz/CMakeFiles/updatefeed_fuzz_replay.dir/updatefeed_fuzz.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
