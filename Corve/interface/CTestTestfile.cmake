# CMake generated Testfile for 
# Source directory: /work/main/Corve/interface
# Build directory: /work/main/Corve/interface
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/Corve/interface/interface_tests[1]_include.cmake")
