#pragma once
// Path joining with the platform's separator, the one way paths are built in the plug-in.

#include <string>
#include <string_view>

#include "script/platform.h"

// "a" + separator + "b", with a single separator between them.
inline std::string JoinPath(std::string_view base, std::string_view name) {
    std::string path(base);
    if (!path.empty() && path.back() != Platform::PathSeparator && path.back() != '/') {
        path += Platform::PathSeparator;
    }
    while (!name.empty() && (name.front() == Platform::PathSeparator || name.front() == '/')) {
        name.remove_prefix(1);
    }
    path += name;
    return path;
}
