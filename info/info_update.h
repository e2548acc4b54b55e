#pragma once
// The remote update of both info files without holding the game up: the local files are read
// and put in use at once, the two downloads run on a worker thread, and the script thread checks
// and installs them, with Notes::Update's and Flags::Update's rules and log lines, once both are
// done. Script thread only.

namespace Info {

// Reads both local files and makes them the active info, then starts the downloads (notes, then
// flags). While an earlier update still runs, false: this one starts as soon as that one is
// installed, so a reload the player asks for is never lost.
bool StartUpdate();
// Whether an update was started (or asked for) and is not installed yet.
bool UpdateRunning();
// Whether the downloads of the running update have ended, so that the script's next turn
// installs them; true when no update runs. Any thread may ask.
bool DownloadsDone();
// Once both downloads are done: writes their log lines, then for notes and then flags keeps the
// newer of local and remote as Update does. True in the call that did so; false while the
// downloads run or when no update was started.
bool FinishUpdate();
// Ends a running update without installing anything (the host restarts its scripts).
void StopUpdate();

}  // namespace Info
