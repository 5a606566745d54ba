// Keeps this library non-empty while its folder has no sources yet.
