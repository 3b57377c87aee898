# Empty dependencies file for onboarding_bench.
# This may be replaced when dependencies are built.
