
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/ui/tests/Golden.cpp" "Corve/CMakeFiles/settings_tests.dir/__/ui/tests/Golden.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "/work/main/Corve/settings/tests/BlockScreenLineTests.cpp" "Corve/CMakeFiles/settings_tests.dir/settings/tests/BlockScreenLineTests.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/settings/tests/BlockScreenLineTests.cpp.o.d"
  "/work/main/Corve/settings/tests/SettingsEditingTests.cpp" "Corve/CMakeFiles/settings_tests.dir/settings/tests/SettingsEditingTests.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/settings/tests/SettingsEditingTests.cpp.o.d"
  "/work/main/Corve/settings/tests/SettingsLookTests.cpp" "Corve/CMakeFiles/settings_tests.dir/settings/tests/SettingsLookTests.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/settings/tests/SettingsLookTests.cpp.o.d"
  "/work/main/Corve/settings/tests/SettingsViewTests.cpp" "Corve/CMakeFiles/settings_tests.dir/settings/tests/SettingsViewTests.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/settings/tests/SettingsViewTests.cpp.o.d"
  "/work/main/Corve/settings/tests/UninstallerLinuxTests.cpp" "Corve/CMakeFiles/settings_tests.dir/settings/tests/UninstallerLinuxTests.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/settings/tests/UninstallerLinuxTests.cpp.o.d"
  "/work/main/Corve/settings/tests/UninstallerTests.cpp" "Corve/CMakeFiles/settings_tests.dir/settings/tests/UninstallerTests.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/settings/tests/UninstallerTests.cpp.o.d"
  "/work/main/Corve/settings/tests/UpdaterFeedTests.cpp" "Corve/CMakeFiles/settings_tests.dir/settings/tests/UpdaterFeedTests.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/settings/tests/UpdaterFeedTests.cpp.o.d"
  "/work/main/Corve/settings/tests/UpdaterTests.cpp" "Corve/CMakeFiles/settings_tests.dir/settings/tests/UpdaterTests.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/settings/tests/UpdaterTests.cpp.o.d"
  "/work/main/Corve/settings/tests/UpdaterViewsTests.cpp" "Corve/CMakeFiles/settings_tests.dir/settings/tests/UpdaterViewsTests.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/settings/tests/UpdaterViewsTests.cpp.o.d"
  "/work/main/Corve/settings/tests/WhatsNewTests.cpp" "Corve/CMakeFiles/settings_tests.dir/settings/tests/WhatsNewTests.cpp.o" "gcc" "Corve/CMakeFiles/settings_tests.dir/settings/tests/WhatsNewTests.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/Corve/CMakeFiles/CorveApp.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform_linux.dir/DependInfo.cmake"
  "/work/main/Corve/sound/CMakeFiles/CorveSoundOutput.dir/DependInfo.cmake"
  "/work/main/Corve/sound/CMakeFiles/CorveSound.dir/DependInfo.cmake"
  "/work/main/Corve/interface/CMakeFiles/CorveInterface.dir/DependInfo.cmake"
  "/work/main/CorveDesign/CMakeFiles/CorveDesign.dir/DependInfo.cmake"
  "/work/main/ui/CMakeFiles/ui_qt.dir/DependInfo.cmake"
  "/work/main/ui/CMakeFiles/ui.dir/DependInfo.cmake"
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
