file(REMOVE_RECURSE
  "../../../bin/corve-render"
  "../../../bin/corve-render.pdb"
  "CMakeFiles/corve-render.dir/OnboardingScreen.cpp.o"
  "CMakeFiles/corve-render.dir/OnboardingScreen.cpp.o.d"
  "CMakeFiles/corve-render.dir/RenderFixture.cpp.o"
  "CMakeFiles/corve-render.dir/RenderFixture.cpp.o.d"
  "CMakeFiles/corve-render.dir/main.cpp.o"
  "CMakeFiles/corve-render.dir/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/corve-render.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
