#pragma once
// Functions inside the game, and the virtual operations of its objects, follow the Windows x64
// calling convention. On Windows that is the only convention; elsewhere (the simulated game on
// x86-64 Linux) the compiler must be told, or arguments land in the wrong registers.

#if defined(_MSC_VER)
#define VARN_GAME_CALL
#else
#define VARN_GAME_CALL __attribute__((ms_abi))
#endif
