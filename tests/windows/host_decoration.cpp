// Every operation of script/host.h, referenced once. Compiled for the MSVC target by a compiler
// that decorates as MSVC does (clang), it references each under the name MSVC gives it; the test
// compares those names with the hook's published export table.
#include "script/host.h"

void ReferenceEveryHostOperation() {
    scriptRegister(nullptr, nullptr);
    scriptUnregister(nullptr);
    keyboardHandlerRegister(nullptr);
    keyboardHandlerUnregister(nullptr);
    scriptWait(0);
    nativeInit(0);
    nativePush64(0);
    (void)nativeCall();
    (void)getGlobalPtr(0);
    (void)getGameVersion();
    drawTexture(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}
