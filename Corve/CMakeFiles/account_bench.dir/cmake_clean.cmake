file(REMOVE_RECURSE
  "CMakeFiles/account_bench.dir/account/bench/AccountBench.cpp.o"
  "CMakeFiles/account_bench.dir/account/bench/AccountBench.cpp.o.d"
  "CMakeFiles/account_bench.dir/account/bench/SignInSheetBench.cpp.o"
  "CMakeFiles/account_bench.dir/account/bench/SignInSheetBench.cpp.o.d"
  "account_bench"
  "account_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/account_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
