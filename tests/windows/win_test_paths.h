#pragma once
// Paths of the Windows test programs, found from the running executable.
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace WinTest {

// The folder of the running test program (the build's bin folder), without a trailing backslash.
inline std::string ExeFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\'));
}

}  // namespace WinTest
