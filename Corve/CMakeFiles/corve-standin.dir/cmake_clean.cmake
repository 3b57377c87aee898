file(REMOVE_RECURSE
  "CMakeFiles/corve-standin.dir/enforcement/tests/x11/standin/main.cpp.o"
  "CMakeFiles/corve-standin.dir/enforcement/tests/x11/standin/main.cpp.o.d"
  "corve-standin"
  "corve-standin.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/corve-standin.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
