file(REMOVE_RECURSE
  "libCorveSound.a"
)
