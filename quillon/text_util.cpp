// text_util.cpp — see text_util.h.
#include "quillon/text_util.h"

#include <charconv>
#include <cmath>

namespace quillon {
namespace {
// Compares, parses and shortens text without regard to the locale; the functions share no state,
// and case folding touches only A to Z.
constexpr std::size_t kMessageTextLimit = 40;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::optional<double> parseNumber(std::string_view text) {
    // std::from_chars does not accept a leading plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // Keeps out "inf" and "nan", which std::from_chars would read as numbers.
    if (text.empty() || !(text.front() == '-' || text.front() == '.' || (text.front() >= '0' && text.front() <= '9')))
        return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The end must be reached, so "12px" is refused; "-inf" passes the first-character test and is
    // stopped by isfinite.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string clipForMessage(std::string_view text) {
    if (text.size() <= kMessageTextLimit)
        return std::string(text);
    return std::string(text.substr(0, kMessageTextLimit)) + "...";
}

}  // namespace quillon
