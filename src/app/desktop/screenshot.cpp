#include "app/desktop/screenshot.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

// The implementation lives in this file only, with internal linkage: the stb library the
// system ships may be linked in as well.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace cb::desktop {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    namespace fs = std::filesystem;
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "no picture to write";
        return false;
    }
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    const std::string temp = path + ".part";
    stbi_flip_vertically_on_write(1);  // OpenGL's rows run bottom-up, a PNG's top-down
    if (!stbi_write_png(temp.c_str(), width, height, 4, rgba.data(), width * 4)) {
        std::error_code ec;
        fs::remove(temp, ec);
        error = "cannot write " + path;
        return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = "cannot write " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace cb::desktop
