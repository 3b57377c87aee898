file(REMOVE_RECURSE
  "libCorveSoundOutput.a"
)
