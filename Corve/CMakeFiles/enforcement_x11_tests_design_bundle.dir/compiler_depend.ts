# CMAKE generated file: DO NOT EDIT!
# Timestamp file for custom commands dependencies management for enforcement_x11_tests_design_bundle.
