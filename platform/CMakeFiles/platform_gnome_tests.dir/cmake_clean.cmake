file(REMOVE_RECURSE
  "CMakeFiles/platform_gnome_tests.dir/linux/tests/QtTestMain.cpp.o"
  "CMakeFiles/platform_gnome_tests.dir/linux/tests/QtTestMain.cpp.o.d"
  "CMakeFiles/platform_gnome_tests.dir/linux/tests/gnome/GnomeShellKeysTests.cpp.o"
  "CMakeFiles/platform_gnome_tests.dir/linux/tests/gnome/GnomeShellKeysTests.cpp.o.d"
  "CMakeFiles/platform_gnome_tests.dir/linux/tests/gnome/GnomeShellTests.cpp.o"
  "CMakeFiles/platform_gnome_tests.dir/linux/tests/gnome/GnomeShellTests.cpp.o.d"
  "platform_gnome_tests"
  "platform_gnome_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_gnome_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
