# Empty compiler generated dependencies file for corve-render.
# This may be replaced when dependencies are built.
