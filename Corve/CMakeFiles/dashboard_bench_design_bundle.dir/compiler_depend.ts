# CMAKE generated file: DO NOT EDIT!
# Timestamp file for custom commands dependencies management for dashboard_bench_design_bundle.
