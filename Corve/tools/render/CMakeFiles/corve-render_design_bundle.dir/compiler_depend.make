# Empty custom commands generated dependencies file for corve-render_design_bundle.
# This may be replaced when dependencies are built.
