#include "script/script_main.h"

#include "info/flags.h"
#include "info/notes.h"
#include "script/host.h"
#include "script/joaat.h"

namespace {

bool CheatJustEntered(std::uint32_t hash) {
    return Native::Invoke<bool>(kNativeCheatJustEntered, hash);
}

void ReloadInfo() {
    Notes::Update();
    Flags::Update();
}

// Every step can run again: the host may restart its scripts in the same process.
void Startup() {
    Notes::Update();
    Flags::Update();
}

}  // namespace

void ScriptMain() {
    Startup();
    for (;;) {
        if (CheatJustEntered(Joaat(kReloadCheat))) {
            ReloadInfo();
        }
        scriptWait(0);
    }
}
