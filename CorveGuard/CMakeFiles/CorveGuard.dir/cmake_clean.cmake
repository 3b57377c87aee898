file(REMOVE_RECURSE
  "../Corve.app/Contents/MacOS/CorveGuard"
  "../Corve.app/Contents/MacOS/CorveGuard.pdb"
  "CMakeFiles/CorveGuard.dir/main.cpp.o"
  "CMakeFiles/CorveGuard.dir/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/CorveGuard.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
