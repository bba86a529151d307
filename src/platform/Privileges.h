#pragma once

namespace kelvora::platform {

// True when the program runs with the super-user's rights (the embedded browser's sandbox
// refuses to start then).
bool runningAsRoot();

} // namespace kelvora::platform
