file(REMOVE_RECURSE
  "CMakeFiles/onboarding_bench.dir/onboarding/bench/OnboardingModelBench.cpp.o"
  "CMakeFiles/onboarding_bench.dir/onboarding/bench/OnboardingModelBench.cpp.o.d"
  "CMakeFiles/onboarding_bench.dir/onboarding/bench/OnboardingSkyBench.cpp.o"
  "CMakeFiles/onboarding_bench.dir/onboarding/bench/OnboardingSkyBench.cpp.o.d"
  "CMakeFiles/onboarding_bench.dir/onboarding/bench/PickerBench.cpp.o"
  "CMakeFiles/onboarding_bench.dir/onboarding/bench/PickerBench.cpp.o.d"
  "CMakeFiles/onboarding_bench.dir/onboarding/bench/RollBench.cpp.o"
  "CMakeFiles/onboarding_bench.dir/onboarding/bench/RollBench.cpp.o.d"
  "CMakeFiles/onboarding_bench.dir/onboarding/bench/TypedLineBench.cpp.o"
  "CMakeFiles/onboarding_bench.dir/onboarding/bench/TypedLineBench.cpp.o.d"
  "onboarding_bench"
  "onboarding_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/onboarding_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
