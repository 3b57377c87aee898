# Empty dependencies file for dashboard_tests.
# This may be replaced when dependencies are built.
