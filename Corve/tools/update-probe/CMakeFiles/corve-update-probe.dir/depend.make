# Empty dependencies file for corve-update-probe.
# This may be replaced when dependencies are built.
