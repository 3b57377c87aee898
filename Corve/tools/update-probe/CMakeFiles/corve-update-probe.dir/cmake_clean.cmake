file(REMOVE_RECURSE
  "../../../bin/corve-update-probe"
  "../../../bin/corve-update-probe.pdb"
  "CMakeFiles/corve-update-probe.dir/main.cpp.o"
  "CMakeFiles/corve-update-probe.dir/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/corve-update-probe.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
