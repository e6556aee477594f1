/*
 * Stores texture names by property; an unset property reads as empty text, and HasTexture tells it
 * apart from one set to empty.
 */
#include "menus/material.h"

namespace cb {

std::string Material::GetTexture(std::string_view property) const {
    const auto it = textures_.find(property);
    return it == textures_.end() ? std::string() : it->second;
}

void Material::SetTexture(std::string_view property, std::string texture) {
    // The map's std::less<> comparator accepts the string_view directly, without a temporary
    // string.
    const auto it = textures_.find(property);
    if (it == textures_.end())
        textures_.emplace(std::string(property), std::move(texture));
    else
        it->second = std::move(texture);
}

bool Material::HasTexture(std::string_view property) const {
    return textures_.find(property) != textures_.end();
}

}  // namespace cb
