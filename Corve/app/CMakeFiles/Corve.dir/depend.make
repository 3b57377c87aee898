# Empty dependencies file for Corve.
# This may be replaced when dependencies are built.
