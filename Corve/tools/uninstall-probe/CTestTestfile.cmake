# CMake generated Testfile for 
# Source directory: /work/main/Corve/tools/uninstall-probe
# Build directory: /work/main/Corve/tools/uninstall-probe
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
