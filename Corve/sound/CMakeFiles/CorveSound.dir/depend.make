# Empty dependencies file for CorveSound.
# This may be replaced when dependencies are built.
