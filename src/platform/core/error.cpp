/*
 * Reports a failed assertion and ends the program, and turns message pieces into text for Concat
 * and the warnings built on it.
 */
#include "platform/core/error.h"

#include <cstdio>
#include <cstdlib>

namespace cb::detail {

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s%s%s\n", file, line, condition,
                 message ? " - " : "", message ? message : "");
    // Flushed by hand because abort need not flush open streams.
    std::fflush(stderr);
    std::abort();
}

void Append(std::string& out, std::string_view text) { out += text; }
// Appending a null pointer to a std::string is undefined, so null is written as a word.
void Append(std::string& out, const char* text) { out += text ? text : "(null)"; }
void Append(std::string& out, char c) { out += c; }
// Each integer type has its own overload; without it, a call with that type would be ambiguous.
void Append(std::string& out, int value) { out += std::to_string(value); }
void Append(std::string& out, long value) { out += std::to_string(value); }
void Append(std::string& out, long long value) { out += std::to_string(value); }
void Append(std::string& out, unsigned value) { out += std::to_string(value); }
void Append(std::string& out, unsigned long value) { out += std::to_string(value); }
void Append(std::string& out, unsigned long long value) { out += std::to_string(value); }

}  // namespace cb::detail
