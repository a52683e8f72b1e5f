// URL parsing, shared by the desktop client and the browser's.
#include <algorithm>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "platform/Http.h"

namespace pb::http {
namespace {

constexpr size_t kMaxUrlLength = 2048;

// Spelled out as ASCII ranges, so the locale has no say in what a host may contain.
bool IsHostChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Path characters that may go on the wire as they stand; anything else is refused rather than
// guessed at (spaces, controls, non-ASCII).
bool IsPathChar(unsigned char c) {
    // '%' is let through, so an escape such as "%20" goes out as written and is not decoded.
    return c > 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' && c != '{' &&
           c != '|' && c != '}';
}

}  // namespace

std::string Shorten(std::string_view s) {
    std::string out;
    // Works byte by byte: a three-byte UTF-8 character becomes three question marks, and a line
    // break cannot start a new log line.
    for (unsigned char c : s.substr(0, 200)) out.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    if (s.size() > 200) out += "...";
    return out;
}

std::optional<Url> ParseUrl(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Url> {
        if (error) *error = "bad URL: " + why;
        return std::nullopt;
    };
    if (text.empty()) return fail("empty");
    if (text.size() > kMaxUrlLength) return fail(fmt::format("longer than {} characters", kMaxUrlLength));
    size_t colon = text.find("://");
    if (colon == std::string_view::npos) return fail("no scheme (expected http://host[:port]/path)");
    std::string scheme(text.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool https = scheme == "https" && SpeaksHttps();
    if (scheme == "https" && !https) return fail("https is not supported, use http://");
    if (scheme != "http" && !https)
        return fail(fmt::format("scheme '{}' is not supported, use http://", Shorten(scheme)));
    std::string_view rest = text.substr(colon + 3);
    size_t slash = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, slash);
    std::string_view tail = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    // Looked for in the authority only; an '@' in the path or query is fine.
    if (authority.find('@') != std::string_view::npos) return fail("user names in URLs are not accepted");
    if (authority.empty()) return fail("no host");

    Url url;
    if (https) url.port = 443;
    std::string_view portText;
    // An IPv6 address has colons of its own, so the brackets are handled before any search for the
    // port. "[::1]:8080" gives host "::1" and port text "8080".
    if (authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return fail("unclosed '[' in host");
        std::string_view h = authority.substr(1, close - 1);
        if (h.empty()) return fail("empty IPv6 address");
        for (unsigned char c : h)
            if (!(std::isxdigit(c) || c == ':' || c == '.')) return fail("bad IPv6 address");
        url.host = std::string(h);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return fail("junk after ']'");
            portText = after.substr(1);
            if (portText.empty()) return fail("empty port");
        }
    } else {
        // The first colon ends the host, so an IPv6 address without brackets is refused: "::1" has
        // nothing before it and fails as "no host".
        size_t pc = authority.find(':');
        std::string_view h = authority.substr(0, pc);
        if (h.empty()) return fail("no host");
        if (h.size() > 253) return fail("host name too long");
        for (unsigned char c : h)
            if (!IsHostChar(c)) return fail(fmt::format("bad character in host '{}'", Shorten(h)));
        url.host = std::string(h);
        if (pc != std::string_view::npos) {
            portText = authority.substr(pc + 1);
            if (portText.empty()) return fail("empty port");
        }
    }
    if (!portText.empty()) {
        int port = 0;
        auto r = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // from_chars stops at the first character that is no digit, so the end pointer is compared
        // too; without that "80x" would pass as 80. "99999999999" fails as out of range, "0" and
        // "65536" by the limits.
        if (r.ec != std::errc() || r.ptr != portText.data() + portText.size() || port < 1 || port > 65535)
            return fail(fmt::format("bad port '{}'", Shorten(portText)));
        url.port = port;
    }
    // Cut before the check below, so characters in the fragment are not judged: "/a#b c" passes as
    // "/a".
    tail = tail.substr(0, tail.find('#'));
    for (unsigned char c : tail)
        if (!IsPathChar(c)) return fail("bad character in path (spaces and control characters must be escaped)");
    if (tail.empty()) url.path.assign(1, '/');  // not = "/": gcc 12 -O2 warns (-Wrestrict) on that
    else if (tail.front() == '?') url.path = "/" + std::string(tail);
    else url.path = std::string(tail);
    return url;
}

}  // namespace pb::http
