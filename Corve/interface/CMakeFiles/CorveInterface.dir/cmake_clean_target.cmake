file(REMOVE_RECURSE
  "libCorveInterface.a"
)
