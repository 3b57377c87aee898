# Empty custom commands generated dependencies file for enforcement_x11_tests_design_bundle.
# This may be replaced when dependencies are built.
