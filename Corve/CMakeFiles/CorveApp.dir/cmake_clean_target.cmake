file(REMOVE_RECURSE
  "libCorveApp.a"
)
