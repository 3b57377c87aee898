# CMake generated Testfile for 
# Source directory: /work/main/Corve/app
# Build directory: /work/main/Corve/app
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/Corve/app/shell_x11_tests[1]_include.cmake")
