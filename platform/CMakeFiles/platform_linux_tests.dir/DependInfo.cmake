
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/platform/linux/tests/DesktopCatalogueTests.cpp" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/DesktopCatalogueTests.cpp.o" "gcc" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/DesktopCatalogueTests.cpp.o.d"
  "/work/main/platform/linux/tests/DesktopEntryTests.cpp" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/DesktopEntryTests.cpp.o" "gcc" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/DesktopEntryTests.cpp.o.d"
  "/work/main/platform/linux/tests/FilesAndDefaultsTests.cpp" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/FilesAndDefaultsTests.cpp.o" "gcc" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/FilesAndDefaultsTests.cpp.o.d"
  "/work/main/platform/linux/tests/HttpTests.cpp" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/HttpTests.cpp.o" "gcc" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/HttpTests.cpp.o.d"
  "/work/main/platform/linux/tests/QtTestMain.cpp" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/QtTestMain.cpp.o" "gcc" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/QtTestMain.cpp.o.d"
  "/work/main/platform/linux/tests/RunLoopTests.cpp" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/RunLoopTests.cpp.o" "gcc" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/RunLoopTests.cpp.o.d"
  "/work/main/platform/linux/tests/SocketFolderAndLinksTests.cpp" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/SocketFolderAndLinksTests.cpp.o" "gcc" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/SocketFolderAndLinksTests.cpp.o.d"
  "/work/main/platform/linux/tests/SystemTests.cpp" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/SystemTests.cpp.o" "gcc" "platform/CMakeFiles/platform_linux_tests.dir/linux/tests/SystemTests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/platform/CMakeFiles/platform_linux.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
