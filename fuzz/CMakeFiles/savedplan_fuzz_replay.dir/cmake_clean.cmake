file(REMOVE_RECURSE
  "CMakeFiles/savedplan_fuzz_replay.dir/ReplayMain.cpp.o"
  "CMakeFiles/savedplan_fuzz_replay.dir/ReplayMain.cpp.o.d"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/account/AccountRecords.cpp.o"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/account/AccountRecords.cpp.o.d"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/GoalPhrasing.cpp.o"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/GoalPhrasing.cpp.o.d"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingCatalogue.cpp.o"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingCatalogue.cpp.o.d"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingFigures.cpp.o"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingFigures.cpp.o.d"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingPermission.cpp.o"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingPermission.cpp.o.d"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingPlan.cpp.o"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingPlan.cpp.o.d"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingSteps.cpp.o"
  "CMakeFiles/savedplan_fuzz_replay.dir/__/Corve/onboarding/OnboardingSteps.cpp.o.d"
  "CMakeFiles/savedplan_fuzz_replay.dir/savedplan_fuzz.cpp.o"
  "CMakeFiles/savedplan_fuzz_replay.dir/savedplan_fuzz.cpp.o.d"
  "savedplan_fuzz_replay"
  "savedplan_fuzz_replay.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/savedplan_fuzz_replay.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
