// The browser build's floating-point to_chars/from_chars (cmake/web-include/charconv) against
// what the standard says they give: the save file, the money texts and the rich text read and
// write their numbers through them. Run under Node by ctest (web.charconv); prints each case
// that differs and "N passed, N failed".
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace {

int passed = 0, failed = 0;

void Expect(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

template <class T>
std::string Print(T value, std::chars_format fmt, int precision = -1) {
    char buf[64];
    const auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, value, fmt)
                                 : std::to_chars(buf, buf + sizeof buf, value, fmt, precision);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : "error";
}

}  // namespace

int main() {
    struct PrintCase {
        double value;
        bool as_float;
        std::chars_format fmt;
        int precision;
        const char* want;
    };
    const PrintCase prints[] = {
        {0.1, true, std::chars_format::general, 7, "0.1"},
        {1234567, true, std::chars_format::general, 7, "1234567"},
        {12345678, true, std::chars_format::general, 7, "1.234568e+07"},
        {1.5e-5, true, std::chars_format::general, 7, "1.5e-05"},
        {0.1, true, std::chars_format::general, 9, "0.100000001"},
        {0.1, false, std::chars_format::scientific, -1, "1e-01"},
        {123.456, false, std::chars_format::scientific, -1, "1.23456e+02"},
        {0.3, true, std::chars_format::scientific, -1, "3e-01"},
        {-2.5, false, std::chars_format::scientific, -1, "-2.5e+00"},
        {1.0 / 3, false, std::chars_format::scientific, -1, "3.333333333333333e-01"},
        {2.5, false, std::chars_format::fixed, 2, "2.50"},
    };
    for (const PrintCase& c : prints) {
        const std::string got = c.as_float ? Print(static_cast<float>(c.value), c.fmt, c.precision)
                                           : Print(c.value, c.fmt, c.precision);
        Expect(got == c.want, "to_chars " + std::to_string(c.value) + " gave " + got +
                                  ", wanted " + c.want);
    }
    // A buffer too small is value_too_large, never a cut text.
    char tiny[3];
    Expect(std::to_chars(tiny, tiny + sizeof tiny, 123.456, std::chars_format::scientific).ec ==
               std::errc::value_too_large,
           "a buffer too small is value_too_large");

    struct ReadCase {
        const char* text;
        std::errc ec;
        double want;  // when ec is none
        size_t used;  // characters read
    };
    const double inf = INFINITY;
    const ReadCase reads[] = {
        {"1.5", std::errc(), 1.5, 3},
        {"-.5", std::errc(), -0.5, 3},
        {"1e5x", std::errc(), 1e5, 3},
        {"1e", std::errc(), 1, 1},           // an exponent without digits is not read
        {"0x10", std::errc(), 0, 1},          // no hexadecimal in the general form
        {"2.5E-3", std::errc(), 2.5e-3, 6},
        {"inf", std::errc(), inf, 3},
        {"-Infinity", std::errc(), -inf, 9},
        {" 1", std::errc::invalid_argument, 0, 0},  // no leading space
        {"+1", std::errc::invalid_argument, 0, 0},  // no plus sign
        {".", std::errc::invalid_argument, 0, 0},
        {"", std::errc::invalid_argument, 0, 0},
        {"1e99999", std::errc::result_out_of_range, 0, 7},
    };
    for (const ReadCase& c : reads) {
        float f = -7;
        const char* end = c.text + std::strlen(c.text);
        const auto r = std::from_chars(c.text, end, f);
        bool ok = r.ec == c.ec;
        if (ok && c.ec == std::errc())
            ok = static_cast<size_t>(r.ptr - c.text) == c.used &&
                 (std::isinf(c.want) ? f == static_cast<float>(c.want)
                                     : std::fabs(f - static_cast<float>(c.want)) < 1e-9f);
        if (ok && c.ec == std::errc::invalid_argument) ok = r.ptr == c.text && f == -7;
        Expect(ok, std::string("from_chars \"") + c.text + "\"");
    }
    float nan_value = 0;
    const char nan_text[] = "nan";
    Expect(std::from_chars(nan_text, nan_text + 3, nan_value).ec == std::errc() &&
               std::isnan(nan_value),
           "from_chars \"nan\"");
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
