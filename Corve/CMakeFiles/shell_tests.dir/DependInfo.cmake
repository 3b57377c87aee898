
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/ui/tests/Golden.cpp" "Corve/CMakeFiles/shell_tests.dir/__/ui/tests/Golden.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "/work/main/Corve/shell/tests/AppLibraryTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/AppLibraryTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/AppLibraryTests.cpp.o.d"
  "/work/main/Corve/shell/tests/MainWindowTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/MainWindowTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/MainWindowTests.cpp.o.d"
  "/work/main/Corve/shell/tests/MenuBarLabelTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/MenuBarLabelTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/MenuBarLabelTests.cpp.o.d"
  "/work/main/Corve/shell/tests/MenuBarPopoverTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/MenuBarPopoverTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/MenuBarPopoverTests.cpp.o.d"
  "/work/main/Corve/shell/tests/ModelDamagedFilesTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ModelDamagedFilesTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ModelDamagedFilesTests.cpp.o.d"
  "/work/main/Corve/shell/tests/ModelLifecycleTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ModelLifecycleTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ModelLifecycleTests.cpp.o.d"
  "/work/main/Corve/shell/tests/ModelOperationsTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ModelOperationsTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ModelOperationsTests.cpp.o.d"
  "/work/main/Corve/shell/tests/ModelReloadTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ModelReloadTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ModelReloadTests.cpp.o.d"
  "/work/main/Corve/shell/tests/ModelSaveFailureTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ModelSaveFailureTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ModelSaveFailureTests.cpp.o.d"
  "/work/main/Corve/shell/tests/NavigatorTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/NavigatorTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/NavigatorTests.cpp.o.d"
  "/work/main/Corve/shell/tests/NotificationPrimerTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/NotificationPrimerTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/NotificationPrimerTests.cpp.o.d"
  "/work/main/Corve/shell/tests/NotifierTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/NotifierTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/NotifierTests.cpp.o.d"
  "/work/main/Corve/shell/tests/PopoverBlocksTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/PopoverBlocksTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/PopoverBlocksTests.cpp.o.d"
  "/work/main/Corve/shell/tests/ShellTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ShellTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/ShellTests.cpp.o.d"
  "/work/main/Corve/shell/tests/TickingTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/TickingTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/TickingTests.cpp.o.d"
  "/work/main/Corve/shell/tests/UsageSamplingTests.cpp" "Corve/CMakeFiles/shell_tests.dir/shell/tests/UsageSamplingTests.cpp.o" "gcc" "Corve/CMakeFiles/shell_tests.dir/shell/tests/UsageSamplingTests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/Corve/CMakeFiles/CorveApp.dir/DependInfo.cmake"
  "/work/main/Corve/sound/CMakeFiles/CorveSoundOutput.dir/DependInfo.cmake"
  "/work/main/Corve/sound/CMakeFiles/CorveSound.dir/DependInfo.cmake"
  "/work/main/Corve/interface/CMakeFiles/CorveInterface.dir/DependInfo.cmake"
  "/work/main/CorveDesign/CMakeFiles/CorveDesign.dir/DependInfo.cmake"
  "/work/main/ui/CMakeFiles/ui_qt.dir/DependInfo.cmake"
  "/work/main/ui/CMakeFiles/ui.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform_linux.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
