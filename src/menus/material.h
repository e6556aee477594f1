#pragma once
// Material: the surface look that several models share, as far as the menus need it: a main
// texture and named texture properties ("_DetailAlbedoMap"), by texture name (the desktop view
// maps names to pictures). The engine has no material system; screens and models hold one
// Material through a std::shared_ptr, so a change made on it shows on every model that uses
// it (how the prisoner screen re-skins every copy of the prisoner at once).
//
// MaterialSlot is the component through which a model uses a shared material.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/object.h"

namespace cb {

struct Material {
    std::string name;
    std::string mainTexture;  // empty: none

    // A named texture property; empty when it was never set.
    [[nodiscard]] std::string GetTexture(std::string_view property) const;
    void SetTexture(std::string_view property, std::string texture);
    [[nodiscard]] bool HasTexture(std::string_view property) const;

private:
    std::map<std::string, std::string, std::less<>> textures_;
};

class MaterialSlot final : public Component {
public:
    std::shared_ptr<Material> material;  // shared with every other user; may be null
};

}  // namespace cb
