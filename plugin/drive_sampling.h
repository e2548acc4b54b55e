#pragma once
// The runs of the player's vehicle, sampled once a frame whether the menu is open or not: what
// the game reports goes to the run detector, finished runs to the results of the handling driven
// on and to runs.csv.

// One frame's sample. Allocates nothing while the vehicle and its handling stay the same.
void SampleDrive();
// Forgets the vehicle and the run under way, as a fresh start of the scripts does.
void ForgetDrive();
