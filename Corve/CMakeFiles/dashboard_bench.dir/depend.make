# Empty dependencies file for dashboard_bench.
# This may be replaced when dependencies are built.
