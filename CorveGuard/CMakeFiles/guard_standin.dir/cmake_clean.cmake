file(REMOVE_RECURSE
  "CMakeFiles/guard_standin.dir/tests/standin/main.cpp.o"
  "CMakeFiles/guard_standin.dir/tests/standin/main.cpp.o.d"
  "guard_standin"
  "guard_standin.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/guard_standin.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
