file(REMOVE_RECURSE
  "../../Corve.app/Contents/MacOS/Corve"
  "../../Corve.app/Contents/MacOS/Corve.pdb"
  "CMakeFiles/Corve.dir/main.cpp.o"
  "CMakeFiles/Corve.dir/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/Corve.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
