#pragma once
// Rebinder, the sibling plug-in that gives single vehicles their own replacement handling
// records, as a module the session can load or leave out. Its answers come from the world's
// replacements (World::ReplaceHandling).

#include <string>

#include "sim/host/session.h"

namespace Sim {

struct RebinderSetup {
    bool withEnable = true;
    bool withDisable = true;
    bool withGetHandlingData = true;
};

// Adds "Rebinder.asi" to the session's loaded modules, with the exports the setup asks for.
Module* AddRebinder(Session& session, const RebinderSetup& setup = {});

// The module's exports by name, for a test that adds one later.
void* RebinderExport(const std::string& name);

}  // namespace Sim
