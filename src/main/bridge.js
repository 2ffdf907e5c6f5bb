/* The page bridge of every window: speech over the native commands and the launcher scope guard. */
