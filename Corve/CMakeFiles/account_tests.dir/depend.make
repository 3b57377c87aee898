# Empty dependencies file for account_tests.
# This may be replaced when dependencies are built.
