
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/ui/tests/Golden.cpp" "Corve/CMakeFiles/enforcement_tests.dir/__/ui/tests/Golden.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "/work/main/Corve/enforcement/tests/AXBrowserTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/AXBrowserTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/AXBrowserTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/AppGuardTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/AppGuardTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/AppGuardTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/BlockOverlayTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockOverlayTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockOverlayTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/BlockPageFileTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockPageFileTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockPageFileTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/BlockPanelTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockPanelTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockPanelTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/BrowserScriptsTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/BrowserScriptsTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/BrowserScriptsTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/BrowserTabsTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/BrowserTabsTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/BrowserTabsTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/CrashRecorderTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/CrashRecorderTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/CrashRecorderTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/EnforcerTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/EnforcerTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/EnforcerTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/FailedWriteTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/FailedWriteTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/FailedWriteTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/GuardAgentTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/GuardAgentTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/GuardAgentTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/HoldVaultTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/HoldVaultTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/HoldVaultTests.cpp.o.d"
  "/work/main/Corve/enforcement/tests/ScriptRunnerTests.cpp" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/ScriptRunnerTests.cpp.o" "gcc" "Corve/CMakeFiles/enforcement_tests.dir/enforcement/tests/ScriptRunnerTests.cpp.o.d"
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
