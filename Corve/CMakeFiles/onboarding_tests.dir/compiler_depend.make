# Empty compiler generated dependencies file for onboarding_tests.
# This may be replaced when dependencies are built.
