file(REMOVE_RECURSE
  "CMakeFiles/platform_linux_tests.dir/linux/tests/DesktopCatalogueTests.cpp.o"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/DesktopCatalogueTests.cpp.o.d"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/DesktopEntryTests.cpp.o"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/DesktopEntryTests.cpp.o.d"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/FilesAndDefaultsTests.cpp.o"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/FilesAndDefaultsTests.cpp.o.d"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/HttpTests.cpp.o"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/HttpTests.cpp.o.d"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/QtTestMain.cpp.o"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/QtTestMain.cpp.o.d"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/RunLoopTests.cpp.o"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/RunLoopTests.cpp.o.d"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/SocketFolderAndLinksTests.cpp.o"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/SocketFolderAndLinksTests.cpp.o.d"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/SystemTests.cpp.o"
  "CMakeFiles/platform_linux_tests.dir/linux/tests/SystemTests.cpp.o.d"
  "platform_linux_tests"
  "platform_linux_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/platform_linux_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
