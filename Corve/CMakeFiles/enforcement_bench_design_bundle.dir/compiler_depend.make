# Empty custom commands generated dependencies file for enforcement_bench_design_bundle.
# This may be replaced when dependencies are built.
