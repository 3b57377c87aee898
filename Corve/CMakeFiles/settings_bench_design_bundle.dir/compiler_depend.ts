# CMAKE generated file: DO NOT EDIT!
# Timestamp file for custom commands dependencies management for settings_bench_design_bundle.
