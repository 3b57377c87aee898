# Empty compiler generated dependencies file for account_bench.
# This may be replaced when dependencies are built.
