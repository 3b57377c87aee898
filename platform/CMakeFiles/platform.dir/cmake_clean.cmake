file(REMOVE_RECURSE
  "CMakeFiles/platform.dir/HttpClient.cpp.o"
  "CMakeFiles/platform.dir/HttpClient.cpp.o.d"
  "CMakeFiles/platform.dir/HttpReceiver.cpp.o"
  "CMakeFiles/platform.dir/HttpReceiver.cpp.o.d"
  "CMakeFiles/platform.dir/MemoryUserDefaults.cpp.o"
  "CMakeFiles/platform.dir/MemoryUserDefaults.cpp.o.d"
  "CMakeFiles/platform.dir/MimeAppsList.cpp.o"
  "CMakeFiles/platform.dir/MimeAppsList.cpp.o.d"
  "CMakeFiles/platform.dir/PosixFiles.cpp.o"
  "CMakeFiles/platform.dir/PosixFiles.cpp.o.d"
  "CMakeFiles/platform.dir/RecordFile.cpp.o"
  "CMakeFiles/platform.dir/RecordFile.cpp.o.d"
  "CMakeFiles/platform.dir/ScriptValue.cpp.o"
  "CMakeFiles/platform.dir/ScriptValue.cpp.o.d"
  "CMakeFiles/platform.dir/sim/SimBrowsers.cpp.o"
  "CMakeFiles/platform.dir/sim/SimBrowsers.cpp.o.d"
  "CMakeFiles/platform.dir/sim/SimFiles.cpp.o"
  "CMakeFiles/platform.dir/sim/SimFiles.cpp.o.d"
  "CMakeFiles/platform.dir/sim/SimQueues.cpp.o"
  "CMakeFiles/platform.dir/sim/SimQueues.cpp.o.d"
  "CMakeFiles/platform.dir/sim/SimServices.cpp.o"
  "CMakeFiles/platform.dir/sim/SimServices.cpp.o.d"
  "CMakeFiles/platform.dir/sim/SimSession.cpp.o"
  "CMakeFiles/platform.dir/sim/SimSession.cpp.o.d"
  "CMakeFiles/platform.dir/sim/SimSingleInstance.cpp.o"
  "CMakeFiles/platform.dir/sim/SimSingleInstance.cpp.o.d"
  "CMakeFiles/platform.dir/sim/SimWorld.cpp.o"
  "CMakeFiles/platform.dir/sim/SimWorld.cpp.o.d"
  "libplatform.a"
  "libplatform.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
