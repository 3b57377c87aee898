file(REMOVE_RECURSE
  "CMakeFiles/gnome-panel-standin.dir/linux/tests/gnome/standin/main.cpp.o"
  "CMakeFiles/gnome-panel-standin.dir/linux/tests/gnome/standin/main.cpp.o.d"
  "gnome-panel-standin"
  "gnome-panel-standin.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/gnome-panel-standin.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
