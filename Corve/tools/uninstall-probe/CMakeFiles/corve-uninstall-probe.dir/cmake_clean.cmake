file(REMOVE_RECURSE
  "../../../bin/corve-uninstall-probe"
  "../../../bin/corve-uninstall-probe.pdb"
  "CMakeFiles/corve-uninstall-probe.dir/main.cpp.o"
  "CMakeFiles/corve-uninstall-probe.dir/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/corve-uninstall-probe.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
