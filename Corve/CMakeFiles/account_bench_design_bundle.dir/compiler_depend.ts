# CMAKE generated file: DO NOT EDIT!
# Timestamp file for custom commands dependencies management for account_bench_design_bundle.
