file(REMOVE_RECURSE
  "CMakeFiles/CorveGuardCore.dir/GuardPaths.cpp.o"
  "CMakeFiles/CorveGuardCore.dir/GuardPaths.cpp.o.d"
  "CMakeFiles/CorveGuardCore.dir/LinuxGuardPlatform.cpp.o"
  "CMakeFiles/CorveGuardCore.dir/LinuxGuardPlatform.cpp.o.d"
  "CMakeFiles/CorveGuardCore.dir/SimGuardPlatform.cpp.o"
  "CMakeFiles/CorveGuardCore.dir/SimGuardPlatform.cpp.o.d"
  "CMakeFiles/CorveGuardCore.dir/Watchdog.cpp.o"
  "CMakeFiles/CorveGuardCore.dir/Watchdog.cpp.o.d"
  "libCorveGuardCore.a"
  "libCorveGuardCore.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/CorveGuardCore.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
