# Empty compiler generated dependencies file for corve-standin.
# This may be replaced when dependencies are built.
