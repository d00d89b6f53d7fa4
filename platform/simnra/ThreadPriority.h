#pragma once

namespace dorvane {

// Sets the calling thread's scheduling priority from a Windows thread
// priority level (-15 idle, -2 lowest, -1 below normal, 0 normal, 1 above
// normal, 2 highest, 15 time critical). Here the level becomes the thread's
// nice value; normal leaves the thread as it is. Raising a priority needs
// rights a process often lacks: false then, and the thread keeps its priority.
bool setCurrentThreadPriority(int windowsLevel);

}  // namespace dorvane
