# Empty custom commands generated dependencies file for block_page.
# This may be replaced when dependencies are built.
