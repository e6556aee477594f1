#pragma once
// Errors, at three levels, chosen by who made the mistake:
//
//   CB_ASSERT(slot < list.size());                                  // 1. a programmer error
//   CB_FAIL_COND_MSG(!clip, log(), "MyShop: no clip ", index);      // 2. bad content or
//   CB_FAIL_COND_V_MSG(price < 0, false, log(), "Shop: ...", i);    //    bad input
//   Warn(log(), "BoySelection: fewer prices than models");          //    (warn and go on)
//   nav.CalculatePath(from, to, path); if (path.status == NavPathStatus::Partial) ...   // 3.
//
// 1. Assertions guard the code's own rules (an index the engine keeps, a hook called in the
//    wrong order). They stop the program with the place and the condition in debug builds
//    (the sanitizer preset is one) and compile to nothing in the optimised default build,
//    where they cost nothing: the game must never rely on them to handle a case.
// 2. Bad content (a scene builder that left a field unset, a list shorter than another) and
//    bad input (a scripted index out of range, a malformed setting) never crash: the check
//    writes one warning line to the World's log (which reaches stderr) and returns a safe
//    value, so play goes on. The message is built from its pieces (text and integers, joined
//    as written) only when the check fails. Keep the texts: tests and scripts read them.
// 3. Operations that can partly succeed, or fail in more than one way, return a status with
//    detail instead of a bool: a path that is complete, partial or invalid (NavPathStatus), a
//    purchase spent, short of cash or refused (SpendResult). The caller decides what follows;
//    the operation logs what the player should know.

#include <string>
#include <string_view>

#include "platform/core/log.h"

// --- 1. assertions ------------------------------------------------------------------------------
// On unless NDEBUG (CMake's Debug builds, which the sanitizer preset uses); force them on in
// an optimised build with -DCELLBREAK_ASSERTS=1.
#if !defined(NDEBUG) || defined(CELLBREAK_ASSERTS)
#define CB_ASSERTS_ENABLED 1
#define CB_ASSERT(cond) \
    ((cond) ? static_cast<void>(0) : ::cb::detail::AssertFailed(#cond, nullptr, __FILE__, __LINE__))
#define CB_ASSERT_MSG(cond, message) \
    ((cond) ? static_cast<void>(0) : ::cb::detail::AssertFailed(#cond, message, __FILE__, __LINE__))
#else
#define CB_ASSERTS_ENABLED 0
// Still compiled (so it cannot rot), never evaluated.
#define CB_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#define CB_ASSERT_MSG(cond, message) static_cast<void>(sizeof(!(cond)))
#endif

// --- 2. fail soft -------------------------------------------------------------------------------
// When `cond` holds: one warning line (the message pieces joined) in `log`, then return
// (from a void function) or return `retval`.
#define CB_FAIL_COND_MSG(cond, log, ...)    \
    do {                                    \
        if (cond) [[unlikely]] {            \
            ::cb::Warn((log), __VA_ARGS__); \
            return;                         \
        }                                   \
    } while (0)
#define CB_FAIL_COND_V_MSG(cond, retval, log, ...) \
    do {                                           \
        if (cond) [[unlikely]] {                   \
            ::cb::Warn((log), __VA_ARGS__);        \
            return retval;                         \
        }                                          \
    } while (0)

namespace cb {

namespace detail {
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file,
                               int line);

// The pieces a message is built from. Floats have no piece on purpose: format them first
// (FormatNumber), so a log line never shows "0.500000".
void Append(std::string& out, std::string_view text);
void Append(std::string& out, const char* text);
void Append(std::string& out, char c);
void Append(std::string& out, bool value) = delete;  // say what it means in words
void Append(std::string& out, int value);
void Append(std::string& out, long value);
void Append(std::string& out, long long value);
void Append(std::string& out, unsigned value);
void Append(std::string& out, unsigned long value);
void Append(std::string& out, unsigned long long value);
}  // namespace detail

// The pieces joined: Concat("no item ", 3, " in \"", name, "\"").
template <class... Pieces>
[[nodiscard]] std::string Concat(const Pieces&... pieces) {
    std::string out;
    (detail::Append(out, pieces), ...);
    return out;
}

// One warning line built from its pieces, for a check that goes on after warning.
template <class... Pieces>
[[gnu::cold]] void Warn(Log& log, const Pieces&... pieces) {
    log.Warning(Concat(pieces...));
}
// For a part that may be made without a log (a store or settings read alone): no log, no line.
template <class... Pieces>
[[gnu::cold]] void Warn(Log* log, const Pieces&... pieces) {
    if (log) log->Warning(Concat(pieces...));
}

}  // namespace cb
