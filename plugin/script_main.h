#pragma once

// The script the host runs on its script thread: start-up, then one pass per frame, forever.
void ScriptMain();
