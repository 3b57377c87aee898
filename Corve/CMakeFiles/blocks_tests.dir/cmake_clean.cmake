file(REMOVE_RECURSE
  "CMakeFiles/blocks_tests.dir/__/ui/tests/Golden.cpp.o"
  "CMakeFiles/blocks_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "CMakeFiles/blocks_tests.dir/blocks/tests/BlockTextsTests.cpp.o"
  "CMakeFiles/blocks_tests.dir/blocks/tests/BlockTextsTests.cpp.o.d"
  "CMakeFiles/blocks_tests.dir/blocks/tests/BlocksViewTests.cpp.o"
  "CMakeFiles/blocks_tests.dir/blocks/tests/BlocksViewTests.cpp.o.d"
  "CMakeFiles/blocks_tests.dir/blocks/tests/QuitFlowTests.cpp.o"
  "CMakeFiles/blocks_tests.dir/blocks/tests/QuitFlowTests.cpp.o.d"
  "CMakeFiles/blocks_tests.dir/blocks/tests/RuleEditorLookTests.cpp.o"
  "CMakeFiles/blocks_tests.dir/blocks/tests/RuleEditorLookTests.cpp.o.d"
  "CMakeFiles/blocks_tests.dir/blocks/tests/RuleEditorTests.cpp.o"
  "CMakeFiles/blocks_tests.dir/blocks/tests/RuleEditorTests.cpp.o.d"
  "CMakeFiles/blocks_tests.dir/blocks/tests/TargetsPickerTests.cpp.o"
  "CMakeFiles/blocks_tests.dir/blocks/tests/TargetsPickerTests.cpp.o.d"
  "CMakeFiles/blocks_tests.dir/blocks/tests/WaitingRoomTests.cpp.o"
  "CMakeFiles/blocks_tests.dir/blocks/tests/WaitingRoomTests.cpp.o.d"
  "blocks_tests"
  "blocks_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/blocks_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
