// The progress store on the page's file system: built for the browser beside the game and run
// under Node by store_test.mjs, with the page's own storage script. Each run is one visit:
//   write KEY VALUE   sets the key, flushes the store and hands the folder to the storage
//   read KEY          prints "KEY=value" ("KEY=" when absent)
// The store lives where the game keeps it: $XDG_DATA_HOME/cellbreak/prefs.sqlite.
#include <emscripten.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/core/log.h"
#include "platform/store/pref_store.h"

int main(int argc, char** argv) {
    const char* home = std::getenv("XDG_DATA_HOME");
    if (argc < 3 || !home) {
        std::cerr << "usage: write KEY VALUE | read KEY (with XDG_DATA_HOME set)\n";
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(home) / "cellbreak";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    cb::Log log;
    log.SetEcho(cb::LogEcho::Problems);
    const std::string mode = argv[1], key = argv[2];
    {
        cb::PrefStore store((dir / "prefs.sqlite").string(), &log);
        if (mode == "write" && argc >= 4) {
            store.SetString(key, argv[3]);
            if (!store.Flush()) {
                std::cerr << "flush failed\n";
                return 1;
            }
        } else {
            std::cout << key << "=" << store.GetString(key) << "\n";
        }
    }
    // As after a frame of the game: what was written goes to the browser's storage.
    EM_ASM({
        if (Module.cellbreakStorage && Module.cellbreakStorage.syncIfWritten)
            Module.cellbreakStorage.syncIfWritten();
    });
    return 0;
}
