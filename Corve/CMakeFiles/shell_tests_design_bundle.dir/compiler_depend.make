# Empty custom commands generated dependencies file for shell_tests_design_bundle.
# This may be replaced when dependencies are built.
