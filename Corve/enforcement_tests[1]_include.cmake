if(EXISTS "/work/main/Corve/enforcement_tests")
  if(NOT EXISTS "/work/main/Corve/enforcement_tests[1]_tests.cmake" OR
     NOT "/work/main/Corve/enforcement_tests[1]_tests.cmake" IS_NEWER_THAN "/work/main/Corve/enforcement_tests" OR
     NOT "/work/main/Corve/enforcement_tests[1]_tests.cmake" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    include("/usr/share/cmake-3.25/Modules/GoogleTestAddTests.cmake")
    gtest_discover_tests_impl(
      TEST_EXECUTABLE [==[/work/main/Corve/enforcement_tests]==]
      TEST_EXECUTOR [==[]==]
      TEST_WORKING_DIR [==[/work/main/Corve]==]
      TEST_EXTRA_ARGS [==[]==]
      TEST_PROPERTIES [==[LABELS;enforcement_tests]==]
      TEST_PREFIX [==[]==]
      TEST_SUFFIX [==[]==]
      TEST_FILTER [==[]==]
      NO_PRETTY_TYPES [==[FALSE]==]
      NO_PRETTY_VALUES [==[FALSE]==]
      TEST_LIST [==[enforcement_tests_TESTS]==]
      CTEST_FILE [==[/work/main/Corve/enforcement_tests[1]_tests.cmake]==]
      TEST_DISCOVERY_TIMEOUT [==[60]==]
      TEST_XML_OUTPUT_DIR [==[]==]
    )
  endif()
  include("/work/main/Corve/enforcement_tests[1]_tests.cmake")
else()
  add_test(enforcement_tests_NOT_BUILT enforcement_tests_NOT_BUILT)
endif()
