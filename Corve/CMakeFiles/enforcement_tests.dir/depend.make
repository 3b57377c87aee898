# Empty dependencies file for enforcement_tests.
# This may be replaced when dependencies are built.
