file(REMOVE_RECURSE
  "libCorveGuardCore.a"
)
