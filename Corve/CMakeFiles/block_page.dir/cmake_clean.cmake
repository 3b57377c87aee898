file(REMOVE_RECURSE
  "CMakeFiles/block_page"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/block_page.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
