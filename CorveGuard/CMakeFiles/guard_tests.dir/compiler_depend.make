# Empty compiler generated dependencies file for guard_tests.
# This may be replaced when dependencies are built.
