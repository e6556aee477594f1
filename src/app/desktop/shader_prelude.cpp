#include "app/desktop/browser.h"

namespace cb::desktop::browser {

std::string WithShaderPrelude(std::string_view source) {
    // Sources written for one dialect keep working: their own #version line gives way.
    if (source.substr(0, 8) == "#version") {
        const size_t end = source.find('\n');
        source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
    }
    std::string out(ShaderPrelude());
    out += source;
    return out;
}

}  // namespace cb::desktop::browser
