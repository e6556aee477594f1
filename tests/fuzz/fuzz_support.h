#pragma once
// What the fuzz targets share: a broken promise stops the run loudly, and a scratch folder
// for targets that read their input from a file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace cb::fuzz {

// Ends the run as a crash, naming the promise, so the fuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "fuzz: broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}
#define CB_FUZZ_CHECK(cond)                       \
    do {                                          \
        if (!(cond)) ::cb::fuzz::Broken(#cond);   \
    } while (0)

// A folder of this process's own, emptied between inputs, removed at exit.
class Scratch {
public:
    // In memory where the system has a memory file system: the progress store syncs every
    // flush, and a sync to a disk would make it the slowest part of a run.
    Scratch() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path(ec);
        dir_ = base / ("cellbreak-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_, ec);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Empties the folder for the next input.
    void Clear() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir_, ec))
            std::filesystem::remove_all(e.path(), ec);
    }
    [[nodiscard]] std::string Path(std::string_view name) const { return (dir_ / name).string(); }
    // Writes `bytes` to `name` in the folder and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const {
        const std::string path = Path(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) Broken("the scratch folder cannot be written");
        return path;
    }

private:
    std::filesystem::path dir_;
};

}  // namespace cb::fuzz
