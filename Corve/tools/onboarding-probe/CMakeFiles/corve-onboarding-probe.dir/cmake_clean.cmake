file(REMOVE_RECURSE
  "../../../bin/corve-onboarding-probe"
  "../../../bin/corve-onboarding-probe.pdb"
  "CMakeFiles/corve-onboarding-probe.dir/main.cpp.o"
  "CMakeFiles/corve-onboarding-probe.dir/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/corve-onboarding-probe.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
