# Empty dependencies file for gnome-panel-standin.
# This may be replaced when dependencies are built.
