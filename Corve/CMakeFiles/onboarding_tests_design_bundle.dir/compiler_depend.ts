# CMAKE generated file: DO NOT EDIT!
# Timestamp file for custom commands dependencies management for onboarding_tests_design_bundle.
