
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/ui/tests/Golden.cpp" "Corve/CMakeFiles/blocks_tests.dir/__/ui/tests/Golden.cpp.o" "gcc" "Corve/CMakeFiles/blocks_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "/work/main/Corve/blocks/tests/BlockTextsTests.cpp" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/BlockTextsTests.cpp.o" "gcc" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/BlockTextsTests.cpp.o.d"
  "/work/main/Corve/blocks/tests/BlocksViewTests.cpp" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/BlocksViewTests.cpp.o" "gcc" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/BlocksViewTests.cpp.o.d"
  "/work/main/Corve/blocks/tests/QuitFlowTests.cpp" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/QuitFlowTests.cpp.o" "gcc" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/QuitFlowTests.cpp.o.d"
  "/work/main/Corve/blocks/tests/RuleEditorLookTests.cpp" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/RuleEditorLookTests.cpp.o" "gcc" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/RuleEditorLookTests.cpp.o.d"
  "/work/main/Corve/blocks/tests/RuleEditorTests.cpp" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/RuleEditorTests.cpp.o" "gcc" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/RuleEditorTests.cpp.o.d"
  "/work/main/Corve/blocks/tests/TargetsPickerTests.cpp" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/TargetsPickerTests.cpp.o" "gcc" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/TargetsPickerTests.cpp.o.d"
  "/work/main/Corve/blocks/tests/WaitingRoomTests.cpp" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/WaitingRoomTests.cpp.o" "gcc" "Corve/CMakeFiles/blocks_tests.dir/blocks/tests/WaitingRoomTests.cpp.o.d"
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
