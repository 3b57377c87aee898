# Empty dependencies file for interface_tests.
# This may be replaced when dependencies are built.
