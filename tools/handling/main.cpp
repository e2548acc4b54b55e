/*
 * Runs the tool on the standard streams; a std::exception escaping it becomes an error line and
 * kExitTrouble.
 */
#include <exception>
#include <iostream>

#include "tools/handling/tool.h"

int main(int argc, char** argv) {
    try {
        return HandlingTool::RunTool(argc, argv, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "varnwright-handling: " << error.what() << '\n';
        return HandlingTool::kExitTrouble;
    }
}
