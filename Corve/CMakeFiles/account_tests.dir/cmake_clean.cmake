file(REMOVE_RECURSE
  "CMakeFiles/account_tests.dir/__/ui/tests/Golden.cpp.o"
  "CMakeFiles/account_tests.dir/__/ui/tests/Golden.cpp.o.d"
  "CMakeFiles/account_tests.dir/account/tests/AccountSectionTests.cpp.o"
  "CMakeFiles/account_tests.dir/account/tests/AccountSectionTests.cpp.o.d"
  "CMakeFiles/account_tests.dir/account/tests/ActionsTests.cpp.o"
  "CMakeFiles/account_tests.dir/account/tests/ActionsTests.cpp.o.d"
  "CMakeFiles/account_tests.dir/account/tests/AllSetTests.cpp.o"
  "CMakeFiles/account_tests.dir/account/tests/AllSetTests.cpp.o.d"
  "CMakeFiles/account_tests.dir/account/tests/EntranceTests.cpp.o"
  "CMakeFiles/account_tests.dir/account/tests/EntranceTests.cpp.o.d"
  "CMakeFiles/account_tests.dir/account/tests/LoopbackTests.cpp.o"
  "CMakeFiles/account_tests.dir/account/tests/LoopbackTests.cpp.o.d"
  "CMakeFiles/account_tests.dir/account/tests/MarksTests.cpp.o"
  "CMakeFiles/account_tests.dir/account/tests/MarksTests.cpp.o.d"
  "CMakeFiles/account_tests.dir/account/tests/RecordsTests.cpp.o"
  "CMakeFiles/account_tests.dir/account/tests/RecordsTests.cpp.o.d"
  "CMakeFiles/account_tests.dir/account/tests/SignInSheetTests.cpp.o"
  "CMakeFiles/account_tests.dir/account/tests/SignInSheetTests.cpp.o.d"
  "CMakeFiles/account_tests.dir/account/tests/StoreTests.cpp.o"
  "CMakeFiles/account_tests.dir/account/tests/StoreTests.cpp.o.d"
  "account_tests"
  "account_tests.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/account_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
