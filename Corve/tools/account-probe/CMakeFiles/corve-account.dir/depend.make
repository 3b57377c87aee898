# Empty dependencies file for corve-account.
# This may be replaced when dependencies are built.
