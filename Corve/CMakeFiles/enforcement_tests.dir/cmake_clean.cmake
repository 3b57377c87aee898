file(REMOVE_RECURSE
  "CMakeFiles/enforcement_tests.dir/__/ui/tests/Golden.cpp.o"
  "CMakeFiles/enforcement_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/AXBrowserTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/AXBrowserTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/AppGuardTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/AppGuardTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockOverlayTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockOverlayTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockPageFileTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockPageFileTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockPanelTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/BlockPanelTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/BrowserScriptsTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/BrowserScriptsTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/BrowserTabsTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/BrowserTabsTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/CrashRecorderTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/CrashRecorderTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/EnforcerTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/EnforcerTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/FailedWriteTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/FailedWriteTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/GuardAgentTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/GuardAgentTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/HoldVaultTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/HoldVaultTests.cpp.o.d"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/ScriptRunnerTests.cpp.o"
  "CMakeFiles/enforcement_tests.dir/enforcement/tests/ScriptRunnerTests.cpp.o.d"
  "enforcement_tests"
  "enforcement_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/enforcement_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
