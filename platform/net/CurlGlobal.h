#pragma once

namespace kivo {

// libcurl's process-wide set-up (OpenSSL's among it), done once; every user of libcurl calls it
// before its first call into the library. Later and concurrent callers wait until it is done.
void initCurlOnce();

// For a caller that leaves initCurlOnce to a thread of its own: the process's exit then waits for
// that set-up (or does it), since exit tears down the OpenSSL state a set-up under way is building.
void finishCurlSetUpAtExit();

}  // namespace kivo
