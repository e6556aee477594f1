// A small stand-in for libFuzzer, so every fuzz target also builds and runs with gcc in the
// normal test build (ctest label "fuzz"): it replays each input it is given (files, or every
// file of a folder), then mutates those inputs at random for the rest of -max_total_time.
//
//   fuzz_settings -max_total_time=10 tests/fuzz/corpus/settings
//   fuzz_settings crash-1234                    # replays one input, as libFuzzer would
//
// Coverage guides libFuzzer (scripts/fuzz); this driver only mutates blindly, which finds the
// shallow faults and keeps the targets building and running under the sanitizers. When an
// input crashes it is written to crash-<hash> in the working folder (or -artifact_prefix) first.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
// The sanitizers call this before they end the process on a report.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using Bytes = std::vector<uint8_t>;

// The input running now, kept where a signal handler can reach it without allocating.
const Bytes* g_current = nullptr;
char g_crash_path[4096] = "crash";

void WriteCurrentInput() {
    static bool written = false;
    if (written || !g_current) return;
    written = true;
    const int fd = ::open(g_crash_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < g_current->size()) {
        const ssize_t n = ::write(fd, g_current->data() + done, g_current->size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    static const char kNote[] = "fuzz: the crashing input is in ";
    (void)!::write(2, kNote, sizeof kNote - 1);
    (void)!::write(2, g_crash_path, std::strlen(g_crash_path));
    (void)!::write(2, "\n", 1);
}

void OnFatalSignal(int sig) {
    WriteCurrentInput();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

uint64_t Fnv(const Bytes& b) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t c : b) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

void Run(const Bytes& input, const std::string& prefix) {
    // The name is made before the run so the handler only writes.
    std::snprintf(g_crash_path, sizeof g_crash_path, "%scrash-%016llx", prefix.c_str(),
                  static_cast<unsigned long long>(Fnv(input)));
    g_current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    g_current = nullptr;
}

bool ReadFile(const std::filesystem::path& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// One blind change: flip, overwrite, insert, erase, repeat a piece, or splice in a piece of
// another input (which carries the format's words from one seed to another).
void Mutate(Bytes& b, const std::vector<Bytes>& pool, std::mt19937_64& rng, size_t max_size) {
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
    static const uint8_t kInteresting[] = {0,   1,   0x7f, 0x80, 0xff, '"', '\\', '{', '}',
                                           '[', ']', ',',  ':',  '\n', ' ', '#',  '-', '9'};
    switch (rng() % 7) {
        case 0:
            if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:
            if (!b.empty()) b[pick(b.size())] = kInteresting[pick(sizeof kInteresting)];
            break;
        case 2:
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)),
                     static_cast<uint8_t>(rng()));
            break;
        case 3:
            if (!b.empty()) {
                const size_t at = pick(b.size());
                const size_t n = 1 + pick(std::min<size_t>(16, b.size() - at));
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                        b.begin() + static_cast<std::ptrdiff_t>(at + n));
            }
            break;
        case 4:
            if (!b.empty()) {
                const size_t at = pick(b.size());
                const size_t n = 1 + pick(std::min<size_t>(32, b.size() - at));
                const Bytes piece(b.begin() + static_cast<std::ptrdiff_t>(at),
                                  b.begin() + static_cast<std::ptrdiff_t>(at + n));
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)), piece.begin(),
                         piece.end());
            }
            break;
        default: {
            const Bytes& other = pool[pick(pool.size())];
            if (other.empty()) break;
            const size_t at = pick(other.size());
            const size_t n = 1 + pick(std::min<size_t>(64, other.size() - at));
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)),
                     other.begin() + static_cast<std::ptrdiff_t>(at),
                     other.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
    }
    if (b.size() > max_size) b.resize(max_size);
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    double seconds = 0;
    unsigned long long seed = 1;
    std::string prefix;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-max_total_time=", 0) == 0) {
            seconds = std::atof(arg.c_str() + 16);
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
        } else if (arg.rfind("-artifact_prefix=", 0) == 0) {
            prefix = arg.substr(17);
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "fuzz: ignoring %s (libFuzzer's flags need scripts/fuzz)\n",
                         arg.c_str());
        } else {
            paths.emplace_back(arg);
        }
    }

    for (int sig : {SIGSEGV, SIGABRT, SIGILL, SIGFPE, SIGBUS, SIGTRAP}) ::signal(sig, OnFatalSignal);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(WriteCurrentInput);

    std::vector<Bytes> pool;
    for (const auto& p : paths) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p, ec)) {
            for (const auto& e : std::filesystem::directory_iterator(p, ec))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(p);
        }
        for (const auto& f : files) {
            Bytes b;
            if (!ReadFile(f, b)) {
                std::fprintf(stderr, "fuzz: cannot read %s\n", f.c_str());
                return 2;
            }
            pool.push_back(std::move(b));
        }
    }
    if (pool.empty()) pool.emplace_back();

    for (const Bytes& b : pool) Run(b, prefix);
    size_t max_size = 4096;
    for (const Bytes& b : pool) max_size = std::max(max_size, b.size() * 2);

    std::mt19937_64 rng(seed);
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    unsigned long long runs = pool.size();
    while (std::chrono::steady_clock::now() < until) {
        Bytes b = pool[static_cast<size_t>(rng() % pool.size())];
        const int changes = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < changes; ++i) Mutate(b, pool, rng, max_size);
        Run(b, prefix);
        ++runs;
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("fuzz: %llu runs (%zu inputs replayed, then mutated) in %.1f s, no crash\n", runs,
                pool.size(), took);
    return 0;
}
