#pragma once

namespace kelvora::platform {

/// Ends both directions of a connected socket without closing its descriptor: the thread that
/// serves it sees the connection end and closes it in its own time.
void shutdownSocket(int fd);

} // namespace kelvora::platform
