// parser.cpp — the operation language (see parser.h for its grammar).
//
// A line is scanned once from left to right. An element runs to the first '>' outside
// quotes; a shorthand pair to the next separator outside quotes. A half-typed element or
// an unclosed quote ends the line with a warning: the rest of it cannot be told apart.
#include "quillon/parser.h"

#include "quillon/properties.h"
#include "quillon/text_util.h"

namespace quillon {
namespace {

// Reads the operation text into the settings, turning what it cannot use into warnings.
// parseOperations cuts the text into lines and parseLine finds the items in each; elements go
// through elementEnd and readElement, while shorthand pairs are read in place. Both routes end in
// setProperty, which looks up the name and lets the property read its own value. Items are applied
// as they are met, so a later accepted value replaces an earlier one and a bad item does not undo
// those before it.
constexpr std::string_view kKeyword = "_LoadSetting_";

// '\r' counts as a separator because parseOperations cuts only at '\n', which leaves the '\r' of
// "\r\n" at the end of the line.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ';' || c == '\r'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool isQuote(char c) { return c == '"' || c == '\''; }

std::string cannotRead(std::string_view item) { return "cannot read '" + clipForMessage(item) + "'"; }

void setProperty(std::string_view name, std::string_view value, Settings& settings,
                 std::vector<std::string>& warnings) {
    const Property* property = findProperty(name);
    if (!property) {
        warnings.push_back("unknown property '" + clipForMessage(name) + "'");
        return;
    }
    // An empty string means the value was stored; other text is the reason it was refused.
    auto warning = property->apply(value, settings);
    if (!warning.empty())
        warnings.push_back(std::move(warning));
}

std::string decodeEntities(std::string_view text) {
    static constexpr struct {
        std::string_view entity;
        char c;
    } kEntities[] = {{"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    std::string out;
    out.reserve(text.size());
    // One pass that does not look again at what it wrote: "&amp;lt;" becomes "&lt;", not "<". An
    // '&' that starts none of the five entities is copied as it stands.
    for (std::size_t i = 0; i < text.size();) {
        bool decoded = false;
        if (text[i] == '&') {
            for (const auto& e : kEntities) {
                if (equalsIgnoringCase(text.substr(i, e.entity.size()), e.entity)) {
                    out += e.c;
                    i += e.entity.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            out += text[i++];
    }
    return out;
}

// Returns the position just after the closing quote that matches text[open], or npos.
std::size_t skipQuoted(std::string_view text, std::size_t open) {
    // text[open] must be the opening quote. Only the same character closes it, so an apostrophe
    // may stand inside double quotes.
    const auto close = text.find(text[open], open + 1);
    return close == std::string_view::npos ? close : close + 1;
}

// The inside of an element, between '<' and '>' with a trailing '/' removed.
void readElement(std::string_view body, std::string_view whole, Settings& settings,
                 std::vector<std::string>& warnings) {
    std::string name, value;
    bool haveName = false, haveValue = false;
    std::size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && isBlank(body[i]))
            ++i;
        const std::size_t nameStart = i;
        while (i < body.size() && !isBlank(body[i]) && body[i] != '=')
            ++i;
        const auto attribute = body.substr(nameStart, i - nameStart);
        while (i < body.size() && isBlank(body[i]))
            ++i;
        // The loop still advances on this path: with no '=' here, either the word was not empty or
        // the body has ended.
        if (i >= body.size() || body[i] != '=')
            continue;  // a bare word, such as a tag name: nothing to read
        ++i;
        while (i < body.size() && isBlank(body[i]))
            ++i;
        if (i >= body.size() || !isQuote(body[i])) {
            warnings.push_back(cannotRead(whole));
            return;
        }
        const std::size_t end = skipQuoted(body, i);
        if (end == std::string_view::npos) {
            warnings.push_back(cannotRead(whole));
            return;
        }
        // `end` is one past the closing quote, so the two quotes are taken off the length: for
        // "90" at i = 5, end is 9 and the text is 9 - 5 - 2 = 2 characters.
        auto text = decodeEntities(body.substr(i + 1, end - i - 2));
        i = end;
        // Attributes with other names are read past without a warning, and a repeated one keeps
        // its last text.
        if (equalsIgnoringCase(attribute, "PropertyName")) {
            name = std::move(text);
            haveName = true;
        } else if (equalsIgnoringCase(attribute, "Value")) {
            value = std::move(text);
            haveValue = true;
        }
    }
    // The flags, not the texts, tell whether an attribute was there, so Value="" still reaches the
    // property as an empty value.
    if (!haveName || !haveValue) {
        warnings.push_back(cannotRead(whole));
        return;
    }
    setProperty(name, value, settings, warnings);
}

// Returns the position after the element that starts at line[start] == '<', or npos when
// it never closes.
std::size_t elementEnd(std::string_view line, std::size_t start) {
    for (std::size_t i = start + 1; i < line.size();) {
        // Quoted stretches are jumped over whole, so a '>' inside a value does not end the
        // element.
        if (isQuote(line[i])) {
            i = skipQuoted(line, i);
            if (i == std::string_view::npos)
                return i;
        } else if (line[i] == '>') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

void parseLine(std::string_view line, Settings& settings, std::vector<std::string>& warnings) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (isSeparator(line[i])) {
            ++i;
            continue;
        }
        // Skipped wherever an item may start, with no separator needed after it:
        // _LoadSetting_rotate=90 goes on to read rotate=90.
        if (equalsIgnoringCase(line.substr(i, kKeyword.size()), kKeyword)) {
            i += kKeyword.size();
            continue;
        }
        if (line[i] == '<') {
            const auto end = elementEnd(line, i);
            if (end == std::string_view::npos) {
                warnings.push_back(cannotRead(line.substr(i)));
                return;
            }
            // Leaves out '<' and '>', as `end` is one past the '>'. At least those two characters
            // are present, so the length cannot go below zero; "<>" gives an empty body, hence the
            // check before back().
            auto body = line.substr(i + 1, end - i - 2);
            if (!body.empty() && body.back() == '/')
                body.remove_suffix(1);
            readElement(body, line.substr(i, end - i), settings, warnings);
            i = end;
            continue;
        }
        // A shorthand pair NAME=VALUE.
        const std::size_t start = i;
        while (i < line.size() && !isSeparator(line[i]) && line[i] != '=')
            ++i;
        // No '=' follows the word, or nothing stands before it. The item is dropped up to the next
        // separator and the line goes on: "=5;rotate=90" warns about '=5' and still sets rotate.
        if (i >= line.size() || line[i] != '=' || i == start) {
            while (i < line.size() && !isSeparator(line[i]))
                ++i;
            warnings.push_back(cannotRead(line.substr(start, i - start)));
            continue;
        }
        const auto name = line.substr(start, i - start);
        ++i;
        std::string_view value;
        if (i < line.size() && isQuote(line[i])) {
            const auto end = skipQuoted(line, i);
            if (end == std::string_view::npos) {
                warnings.push_back(cannotRead(line.substr(start)));
                return;
            }
            // Unlike an element's value, this one is passed on without decoding entities.
            value = line.substr(i + 1, end - i - 2);
            i = end;
        } else {
            const std::size_t valueStart = i;
            while (i < line.size() && !isSeparator(line[i]))
                ++i;
            value = line.substr(valueStart, i - valueStart);
        }
        setProperty(name, value, settings, warnings);
    }
}

}  // namespace

void parseOperations(std::string_view text, Settings& settings, std::vector<std::string>& warnings) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        // On the last line `end` is npos and substr takes all that is left. Because lines are cut
        // before quotes are matched, an unclosed quote spoils only its own line.
        parseLine(text.substr(0, end), settings, warnings);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace quillon
