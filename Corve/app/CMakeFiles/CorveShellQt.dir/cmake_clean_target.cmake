file(REMOVE_RECURSE
  "libCorveShellQt.a"
)
