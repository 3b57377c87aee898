file(REMOVE_RECURSE
  "../../../bin/corve-account"
  "../../../bin/corve-account.pdb"
  "CMakeFiles/corve-account.dir/main.cpp.o"
  "CMakeFiles/corve-account.dir/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/corve-account.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
