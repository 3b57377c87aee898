file(REMOVE_RECURSE
  "CMakeFiles/dashboard_tests_design_bundle"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/dashboard_tests_design_bundle.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
