# CMake generated Testfile for 
# Source directory: /work/main/fuzz
# Build directory: /work/main/fuzz
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[fuzz_replay.appstate]=] "/work/main/fuzz/appstate_fuzz_replay" "/work/main/fuzz/corpus/appstate")
set_tests_properties([=[fuzz_replay.appstate]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.cssshadow]=] "/work/main/fuzz/cssshadow_fuzz_replay" "/work/main/fuzz/corpus/cssshadow")
set_tests_properties([=[fuzz_replay.cssshadow]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.desktopentry]=] "/work/main/fuzz/desktopentry_fuzz_replay" "/work/main/fuzz/corpus/desktopentry")
set_tests_properties([=[fuzz_replay.desktopentry]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.execline]=] "/work/main/fuzz/execline_fuzz_replay" "/work/main/fuzz/corpus/execline")
set_tests_properties([=[fuzz_replay.execline]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.httpreceiver]=] "/work/main/fuzz/httpreceiver_fuzz_replay" "/work/main/fuzz/corpus/httpreceiver")
set_tests_properties([=[fuzz_replay.httpreceiver]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.json]=] "/work/main/fuzz/json_fuzz_replay" "/work/main/fuzz/corpus/json")
set_tests_properties([=[fuzz_replay.json]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.savedplan]=] "/work/main/fuzz/savedplan_fuzz_replay" "/work/main/fuzz/corpus/savedplan")
set_tests_properties([=[fuzz_replay.savedplan]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.statefiles]=] "/work/main/fuzz/statefiles_fuzz_replay" "/work/main/fuzz/corpus/statefiles")
set_tests_properties([=[fuzz_replay.statefiles]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.svgpath]=] "/work/main/fuzz/svgpath_fuzz_replay" "/work/main/fuzz/corpus/svgpath")
set_tests_properties([=[fuzz_replay.svgpath]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.updatearchive]=] "/work/main/fuzz/updatearchive_fuzz_replay" "/work/main/fuzz/corpus/updatearchive")
set_tests_properties([=[fuzz_replay.updatearchive]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.updatefeed]=] "/work/main/fuzz/updatefeed_fuzz_replay" "/work/main/fuzz/corpus/updatefeed")
set_tests_properties([=[fuzz_replay.updatefeed]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.url]=] "/work/main/fuzz/url_fuzz_replay" "/work/main/fuzz/corpus/url")
set_tests_properties([=[fuzz_replay.url]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz_replay.usagefiles]=] "/work/main/fuzz/usagefiles_fuzz_replay" "/work/main/fuzz/corpus/usagefiles")
set_tests_properties([=[fuzz_replay.usagefiles]=] PROPERTIES  LABELS "fuzz_replay" _BACKTRACE_TRIPLES "/work/main/fuzz/CMakeLists.txt;59;add_test;/work/main/fuzz/CMakeLists.txt;0;")
