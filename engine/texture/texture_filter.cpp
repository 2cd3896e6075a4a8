/*
 * Binds the filter list to engine world state and tests file names against filter text.
 */
#include "engine/texture/texture_filter.h"

#include "engine/engine_state.h"
#include "platform/strings.h"

std::shared_ptr<TList<TextureFilterRef>>& TTextureFilter::filter_list =
    engineState.world.lists.filter_list;

bool TTextureFilter::Matches(const std::string& file) const {
    return Instr(file, text) != 0;
}
