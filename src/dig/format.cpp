#include "dig/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace cb {

namespace {
// C#'s general format for a float keeps at least this many digits before it switches to the
// exponent form.
constexpr int kFloatPrecision = 7;
}  // namespace

std::string FormatNumber(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";  // also -0, which C# prints without a sign

    // The shortest round-trip digits and their decimal exponent, from the scientific form
    // ("d.ddde±x").
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (res.ec != std::errc{}) return "0";
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    const bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());

    // Position of the decimal point after the first digit's place, as C# counts it.
    const int point = exponent + 1;
    const int max_digits = std::max(static_cast<int>(digits.size()), kFloatPrecision);
    std::string out = negative ? "-" : "";
    if (point > max_digits || point < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "E-" : "E+";
        const int mag = std::abs(exponent);
        if (mag < 10) out += '0';
        out += std::to_string(mag);
        return out;
    }
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (point >= static_cast<int>(digits.size())) {
        out += digits;
        out.append(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(point));
        out += '.';
        out.append(digits, static_cast<size_t>(point));
    }
    return out;
}

}  // namespace cb
