# Empty compiler generated dependencies file for blocks_tests.
# This may be replaced when dependencies are built.
