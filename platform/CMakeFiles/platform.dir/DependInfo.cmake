
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/platform/HttpClient.cpp" "platform/CMakeFiles/platform.dir/HttpClient.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/HttpClient.cpp.o.d"
  "/work/main/platform/HttpReceiver.cpp" "platform/CMakeFiles/platform.dir/HttpReceiver.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/HttpReceiver.cpp.o.d"
  "/work/main/platform/MemoryUserDefaults.cpp" "platform/CMakeFiles/platform.dir/MemoryUserDefaults.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/MemoryUserDefaults.cpp.o.d"
  "/work/main/platform/MimeAppsList.cpp" "platform/CMakeFiles/platform.dir/MimeAppsList.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/MimeAppsList.cpp.o.d"
  "/work/main/platform/PosixFiles.cpp" "platform/CMakeFiles/platform.dir/PosixFiles.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/PosixFiles.cpp.o.d"
  "/work/main/platform/RecordFile.cpp" "platform/CMakeFiles/platform.dir/RecordFile.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/RecordFile.cpp.o.d"
  "/work/main/platform/ScriptValue.cpp" "platform/CMakeFiles/platform.dir/ScriptValue.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/ScriptValue.cpp.o.d"
  "/work/main/platform/sim/SimBrowsers.cpp" "platform/CMakeFiles/platform.dir/sim/SimBrowsers.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/sim/SimBrowsers.cpp.o.d"
  "/work/main/platform/sim/SimFiles.cpp" "platform/CMakeFiles/platform.dir/sim/SimFiles.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/sim/SimFiles.cpp.o.d"
  "/work/main/platform/sim/SimQueues.cpp" "platform/CMakeFiles/platform.dir/sim/SimQueues.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/sim/SimQueues.cpp.o.d"
  "/work/main/platform/sim/SimServices.cpp" "platform/CMakeFiles/platform.dir/sim/SimServices.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/sim/SimServices.cpp.o.d"
  "/work/main/platform/sim/SimSession.cpp" "platform/CMakeFiles/platform.dir/sim/SimSession.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/sim/SimSession.cpp.o.d"
  "/work/main/platform/sim/SimSingleInstance.cpp" "platform/CMakeFiles/platform.dir/sim/SimSingleInstance.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/sim/SimSingleInstance.cpp.o.d"
  "/work/main/platform/sim/SimWorld.cpp" "platform/CMakeFiles/platform.dir/sim/SimWorld.cpp.o" "gcc" "platform/CMakeFiles/platform.dir/sim/SimWorld.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
