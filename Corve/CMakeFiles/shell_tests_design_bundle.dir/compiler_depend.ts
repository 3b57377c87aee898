# CMAKE generated file: DO NOT EDIT!
# Timestamp file for custom commands dependencies management for shell_tests_design_bundle.
