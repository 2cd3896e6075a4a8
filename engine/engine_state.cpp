/*
 * Holds the one engine state; a reset rebuilds world, never kept.
 */
#include "engine/engine_state.h"

EngineState engineState;

void ResetEngineWorld() {
    engineState.world = EngineState::World{};
}
