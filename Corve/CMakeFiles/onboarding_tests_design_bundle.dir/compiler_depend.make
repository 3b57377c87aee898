# Empty custom commands generated dependencies file for onboarding_tests_design_bundle.
# This may be replaced when dependencies are built.
