file(REMOVE_RECURSE
  "libplatform_linux.a"
)
