// Pointer commands: each forwards to the engine-wide function of the same name.
#pragma once

// Pointer movement along x in pixels since the previous call of MouseXSpeed; the first call
// returns the pointer's x.
int MouseXSpeed();
// Pointer movement along y in pixels (downward positive) since the previous call of
// MouseYSpeed; the first call returns the pointer's y.
int MouseYSpeed();
