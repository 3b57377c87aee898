# CMAKE generated file: DO NOT EDIT!
# Timestamp file for custom commands dependencies management for dashboard_tests_design_bundle.
