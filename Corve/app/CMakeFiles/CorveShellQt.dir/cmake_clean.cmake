file(REMOVE_RECURSE
  "CMakeFiles/CorveShellQt.dir/Shell.cpp.o"
  "CMakeFiles/CorveShellQt.dir/Shell.cpp.o.d"
  "libCorveShellQt.a"
  "libCorveShellQt.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/CorveShellQt.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
