# CMake generated Testfile for 
# Source directory: /work/main/Corve/sound
# Build directory: /work/main/Corve/sound
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/Corve/sound/sound_tests[1]_include.cmake")
include("/work/main/Corve/sound/sound_output_tests[1]_include.cmake")
