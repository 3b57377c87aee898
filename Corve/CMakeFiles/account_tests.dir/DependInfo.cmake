
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/ui/tests/Golden.cpp" "Corve/CMakeFiles/account_tests.dir/__/ui/tests/Golden.cpp.o" "gcc" "Corve/CMakeFiles/account_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "/work/main/Corve/account/tests/AccountSectionTests.cpp" "Corve/CMakeFiles/account_tests.dir/account/tests/AccountSectionTests.cpp.o" "gcc" "Corve/CMakeFiles/account_tests.dir/account/tests/AccountSectionTests.cpp.o.d"
  "/work/main/Corve/account/tests/ActionsTests.cpp" "Corve/CMakeFiles/account_tests.dir/account/tests/ActionsTests.cpp.o" "gcc" "Corve/CMakeFiles/account_tests.dir/account/tests/ActionsTests.cpp.o.d"
  "/work/main/Corve/account/tests/AllSetTests.cpp" "Corve/CMakeFiles/account_tests.dir/account/tests/AllSetTests.cpp.o" "gcc" "Corve/CMakeFiles/account_tests.dir/account/tests/AllSetTests.cpp.o.d"
  "/work/main/Corve/account/tests/EntranceTests.cpp" "Corve/CMakeFiles/account_tests.dir/account/tests/EntranceTests.cpp.o" "gcc" "Corve/CMakeFiles/account_tests.dir/account/tests/EntranceTests.cpp.o.d"
  "/work/main/Corve/account/tests/LoopbackTests.cpp" "Corve/CMakeFiles/account_tests.dir/account/tests/LoopbackTests.cpp.o" "gcc" "Corve/CMakeFiles/account_tests.dir/account/tests/LoopbackTests.cpp.o.d"
  "/work/main/Corve/account/tests/MarksTests.cpp" "Corve/CMakeFiles/account_tests.dir/account/tests/MarksTests.cpp.o" "gcc" "Corve/CMakeFiles/account_tests.dir/account/tests/MarksTests.cpp.o.d"
  "/work/main/Corve/account/tests/RecordsTests.cpp" "Corve/CMakeFiles/account_tests.dir/account/tests/RecordsTests.cpp.o" "gcc" "Corve/CMakeFiles/account_tests.dir/account/tests/RecordsTests.cpp.o.d"
  "/work/main/Corve/account/tests/SignInSheetTests.cpp" "Corve/CMakeFiles/account_tests.dir/account/tests/SignInSheetTests.cpp.o" "gcc" "Corve/CMakeFiles/account_tests.dir/account/tests/SignInSheetTests.cpp.o.d"
  "/work/main/Corve/account/tests/StoreTests.cpp" "Corve/CMakeFiles/account_tests.dir/account/tests/StoreTests.cpp.o" "gcc" "Corve/CMakeFiles/account_tests.dir/account/tests/StoreTests.cpp.o.d"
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
