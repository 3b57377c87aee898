# Empty custom commands generated dependencies file for settings_tests_design_bundle.
# This may be replaced when dependencies are built.
