#pragma once
// One rule for turning a name that came from outside (a handling name in a file, a name the
// player typed) into a file name stem that stays inside the folder it is meant for, on any file
// system: no separators, no "..", no drive letters or stream names, nothing Windows refuses or
// reads as a device.

#include <string>
#include <string_view>

// Printable ASCII without separators or characters Windows refuses (others become '_'), no
// leading or trailing dots or spaces, not a reserved device name (those get a leading '_'), at
// most 100 characters; "unnamed" when nothing is left.
std::string SafeFileStem(std::string_view name);
