/*
 * Serves the current time, a picture and, when a web folder is set, that folder's files over
 * HTTP/1.x. Start binds one listening socket and runs several epoll loops on it; a connection
 * stays with the loop that accepted it, so its state needs no lock. Received bytes pass through
 * ParseRequestHead to Answer or AnswerFile, and the resulting Reply is sent in slices by RunLoop.
 * A separate worker compresses large files into a cache that the loops share under gzipMu_. Stop
 * wakes and joins the threads before it closes the descriptors they use.
 */
#include "time/TimeServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <list>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include <climits>
#include <fmt/format.h>
#include <zlib.h>

#include "platform/AvatarPicture.h"
#include "platform/Log.h"

namespace pb {
namespace {

// Decides which bytes may appear in a method or header name. Setting bit 0x20 folds upper case
// onto lower case, so one range test covers both; bytes from 0x80 up keep their high bit and fall
// outside it.
bool IsTokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    // strchr also finds the terminating NUL of its string, so without the second test a zero byte
    // would count as a token character.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

// Folds A to Z only, whatever the locale. The range test comes before the bit is set because '@'
// (0x40) would otherwise turn into '`' (0x60) and the two would compare equal.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x | 0x20);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y | 0x20);
        if (x != y) return false;
    }
    return true;
}

// The result is a view into the caller's buffer, so it lives no longer than that buffer. An input
// of nothing but blanks gives an empty view.
std::string_view TrimOws(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Connection: a comma-separated token list.
void ReadConnection(std::string_view v, bool& close, bool& keepAlive) {
    while (!v.empty()) {
        size_t comma = v.find(',');
        // Without a comma the position is npos, and substr then takes the whole rest, so the last
        // token needs no special case.
        std::string_view tok = TrimOws(v.substr(0, comma));
        // The flags are set here but never cleared, so several Connection headers in one request
        // add up.
        if (EqualsNoCase(tok, "close")) close = true;
        if (EqualsNoCase(tok, "keep-alive")) keepAlive = true;
        if (comma == std::string_view::npos) break;
        v.remove_prefix(comma + 1);
    }
}

// Accept-Encoding: gzip (or x-gzip, or *) listed without q=0.
bool AcceptsGzip(std::string_view v) {
    while (!v.empty()) {
        size_t comma = v.find(',');
        std::string_view item = TrimOws(v.substr(0, comma));
        size_t semi = item.find(';');
        std::string_view coding = TrimOws(item.substr(0, semi));
        // A "*" entry covers gzip too. The coding is compared without its parameters, so
        // "gzip;q=0.5" is recognised here and its weight judged below.
        if (EqualsNoCase(coding, "gzip") || EqualsNoCase(coding, "x-gzip") || coding == "*") {
            bool zero = false;
            if (semi != std::string_view::npos) {
                std::string_view param = TrimOws(item.substr(semi + 1));
                if (param.size() >= 2 && (param[0] | 0x20) == 'q' && param[1] == '=') {
                    param.remove_prefix(2);
                    // A weight made up of zeros and dots alone means refusal: "0" and "0.000"
                    // match, while "0.5" contains a 5 and counts as accepted. An empty weight is
                    // not taken as zero.
                    zero = !param.empty() && param.find_first_not_of("0.") == std::string_view::npos;
                }
            }
            if (!zero) return true;
        }
        if (comma == std::string_view::npos) break;
        v.remove_prefix(comma + 1);
    }
    return false;
}

// A status outside the list still gets a phrase, so the status line keeps its three parts. A new
// status used in an answer should get its own case here.
const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        default: return "Error";
    }
}

// Outside text going into a log line: printable ASCII only, and not too long.
std::string Sanitize(std::string_view s, size_t maxLen = 200) {
    std::string out;
    for (unsigned char c : s.substr(0, maxLen)) out.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    if (s.size() > maxLen) out += "...";
    return out;
}

// The clock for deadlines and sweeps. It never goes backwards, so setting the system time neither
// expires connections nor keeps them alive; NowMs is the separate wall clock that clients see.
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string PeerText(const sockaddr_storage& a) {
    char ip[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (a.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, ip, sizeof ip);
        port = ntohs(v4->sin_port);
        return fmt::format("{}:{}", ip, port);
    }
    if (a.ss_family == AF_INET6) {
        auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, ip, sizeof ip);
        port = ntohs(v6->sin6_port);
        // The brackets keep the port apart from the colons inside an IPv6 address, as in
        // "[::1]:8080".
        return fmt::format("[{}]:{}", ip, port);
    }
    return "?";
}

// What a web folder holds: the browser build's page, script, module, preloaded data, manifest,
// pictures and texts. Compressible tells whether gzip is worth trying.
struct FileType {
    std::string_view type;
    bool compressible;
};

// Takes a bare file name or a full path. If the last dot of a path belongs to a folder, as in
// "/a.b/file", the text after it is "b/file", which is not in the table, so the file gets the
// default type.
FileType TypeOf(std::string_view name) {
    size_t dot = name.rfind('.');
    std::string ext;
    if (dot != std::string_view::npos)
        for (char c : name.substr(dot + 1)) ext.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c));
    // Built once, on the first call, which the language makes thread-safe, and only read
    // afterwards; the loops and the worker can therefore share it without a lock.
    static const std::unordered_map<std::string, FileType> kTypes = {
        {"html", {"text/html; charset=utf-8", true}},
        {"htm", {"text/html; charset=utf-8", true}},
        {"js", {"text/javascript; charset=utf-8", true}},
        {"mjs", {"text/javascript; charset=utf-8", true}},
        {"wasm", {"application/wasm", true}},
        {"data", {"application/octet-stream", true}},
        {"json", {"application/json", true}},
        {"map", {"application/json", true}},
        {"webmanifest", {"application/manifest+json", true}},
        {"css", {"text/css; charset=utf-8", true}},
        {"txt", {"text/plain; charset=utf-8", true}},
        {"svg", {"image/svg+xml", true}},
        {"ico", {"image/x-icon", true}},
        {"xml", {"application/xml", true}},
        {"ttf", {"font/ttf", true}},
        {"otf", {"font/otf", true}},
        {"png", {"image/png", false}},
        {"jpg", {"image/jpeg", false}},
        {"jpeg", {"image/jpeg", false}},
        {"webp", {"image/webp", false}},
        {"woff2", {"font/woff2", false}},
        {"ogg", {"audio/ogg", false}},
        {"mp3", {"audio/mpeg", false}},
        {"wav", {"audio/wav", true}},
    };
    auto it = kTypes.find(ext);
    return it == kTypes.end() ? FileType{"application/octet-stream", false} : it->second;
}

// Returns -1 for a character that is no hex digit, and PathSegments turns that into a 400.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

// The request path as folder segments. 400 for what no browser sends for a file of the folder:
// a target that is not a path, bad or NUL escapes, an escaped separator, "." and ".." segments,
// backslashes. 404 for names starting with a dot (kept private). 0 when fine.
int PathSegments(std::string_view path, std::vector<std::string>& segments, bool& trailingSlash) {
    if (path.empty() || path.front() != '/') return 400;
    segments.clear();
    // Recorded before splitting, because the split drops empty parts and "/a/" and "/a" would then
    // look the same.
    trailingSlash = path.back() == '/';
    size_t pos = 1;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string_view raw = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        // After the last part pos goes one past the size, which ends the loop. For "/a/" the
        // values are 1, 3 and then 4, and the empty part found at 3 is skipped.
        pos = slash == std::string_view::npos ? path.size() + 1 : slash + 1;
        if (raw.empty()) continue;  // "//" is one separator
        std::string seg;
        for (size_t i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            if (c == '%') {
                // Both digits must lie inside this part: "%4" has size 2 and fails because 0 + 2
                // >= 2, while "%41" has size 3 and goes on.
                if (i + 2 >= raw.size()) return 400;
                int hi = HexValue(raw[i + 1]), lo = HexValue(raw[i + 2]);
                if (hi < 0 || lo < 0) return 400;
                c = static_cast<char>(hi * 16 + lo);
                i += 2;
                // A decoded slash would put two path levels into what was checked as one segment.
                if (c == '/') return 400;
            }
            // Tested after decoding, so "%00" and "%5c" are caught like the raw bytes. A NUL would
            // also cut the path short when it is later passed on as a C string.
            if (c == '\0' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return 400;
            seg.push_back(c);
        }
        // The comparison uses the decoded text, so "%2e%2e" is refused just like "..".
        if (seg == "." || seg == "..") return 400;
        // seg has at least one character here: empty parts were skipped above, and each pass of
        // the decoding loop adds one character or returns.
        if (seg.front() == '.') return 404;
        segments.push_back(std::move(seg));
    }
    return 0;
}

// Day and month names come from fixed tables instead of the locale, since the header format calls
// for the English ones. gmtime_r writes into a local tm, so the loops can call this at the same
// time.
std::string HttpDate(time_t t) {
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    tm g{};
    gmtime_r(&t, &g);
    return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} GMT", kDays[g.tm_wday], g.tm_mday, kMonths[g.tm_mon],
                       g.tm_year + 1900, g.tm_hour, g.tm_min, g.tm_sec);
}

// An IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"), the form browsers send back; -1 otherwise.
int64_t ParseHttpDate(std::string_view text) {
    static const std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // The exact length makes the fixed offsets below valid: day at 5, month at 8, year at 12, hour
    // at 17, minute at 20, second at 23.
    if (text.size() != 29 || text.substr(25) != " GMT") return -1;
    // Gives -1 as soon as a character is not a digit. For the year, subtracting 1900 leaves that
    // value negative, so the one test below catches it too.
    auto num = [&](size_t at, size_t len) {
        int v = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    size_t mon = kMonths.find(text.substr(8, 3));
    tm g{};
    g.tm_mday = num(5, 2);
    g.tm_year = num(12, 4) - 1900;
    g.tm_hour = num(17, 2);
    g.tm_min = num(20, 2);
    g.tm_sec = num(23, 2);
    // A month must be found on a multiple of three: "Nov" sits at 30 and gives month 10, while
    // "anF" is found at 1 and is refused.
    if (mon == std::string_view::npos || mon % 3 != 0 || g.tm_mday < 1 || g.tm_year < 0 || g.tm_hour < 0 ||
        g.tm_min < 0 || g.tm_sec < 0)
        return -1;
    g.tm_mon = static_cast<int>(mon / 3);
    // timegm reads the fields as UTC, the counterpart of gmtime_r in HttpDate; mktime would shift
    // the result by the local time zone.
    return static_cast<int64_t>(timegm(&g));
}

// Whole seconds would miss a file rewritten twice within one second. Cache entries, tags and the
// age test for .gz files all compare this value.
int64_t MtimeNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// The quotes are part of the tag. Size and time are in hex, so a file of 4096 bytes starts with
// "1000-. The -gz ending gives the compressed and plain forms of one file different tags, because
// their bytes differ.
std::string EtagOf(const struct stat& st, bool gzip) {
    return fmt::format("\"{:x}-{:x}{}\"", static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(MtimeNs(st)),
                       gzip ? "-gz" : "");
}

// If-None-Match against our tag, by the weak comparison the header calls for.
bool EtagListMatches(std::string_view list, std::string_view tag) {
    while (!list.empty()) {
        // Splitting at commas cannot cut one of our own tags, which are made of hex digits, a
        // dash, quotes and perhaps "gz".
        size_t comma = list.find(',');
        std::string_view item = TrimOws(list.substr(0, comma));
        if (item == "*") return true;
        // Weak comparison ignores the W/ mark. EtagOf never writes one, so stripping it from the
        // client's side is enough.
        if (item.substr(0, 2) == "W/") item.remove_prefix(2);
        if (item == tag) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// The whole of a file as gzip (level 6: nearly the size of 9 at a fraction of the time), fed in
// pieces so that a stop request does not wait for a large file.
bool GzipBytes(std::string_view in, std::string& out, const std::atomic<bool>* stop) {
    // Compresses the input into a buffer sized once for the worst case, so the loop has no need to
    // grow it. The sizes are cast to zlib's 32-bit counters, which relies on the callers' limit of
    // kMaxGzipBytes.
    z_stream z{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own
    // wrapper, which is what Content-Encoding: gzip promises.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    constexpr size_t kPiece = 1 << 20;
    size_t off = 0;
    int rc = Z_OK;
    do {
        size_t piece = std::min(kPiece, in.size() - off);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + off));
        z.avail_in = static_cast<uInt>(piece);
        off += piece;
        // Only the last piece is sent with Z_FINISH. An input of 2.5 MiB goes in as 1, 1 and 0.5
        // MiB; an empty one is finished on the first pass, which is why the test stands at the end
        // of the loop.
        rc = deflate(&z, off == in.size() ? Z_FINISH : Z_NO_FLUSH);
    } while (rc == Z_OK && off < in.size() && !(stop && stop->load()));
    out.resize(z.total_out);
    deflateEnd(&z);
    // A stop request leaves rc at Z_OK, so an interrupted stream is reported as a failure and its
    // partial output is not used.
    return rc == Z_STREAM_END;
}

// Reads at explicit offsets and leaves the descriptor's own position alone. A file that ends
// before size bytes gives false, so a copy cut short is never taken for the whole.
bool ReadWhole(int fd, size_t size, std::string& out) {
    out.resize(size);
    size_t got = 0;
    while (got < size) {
        ssize_t n = pread(fd, out.data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Below this a file is compressed on the loop that asks (well under a millisecond); above it the
// worker does it and the file goes out plain meanwhile.
constexpr int64_t kInlineGzipBytes = 256 * 1024;
// Compression holds the raw file and the output buffer in memory together, so this also limits
// what the worker needs for one file.
constexpr int64_t kMaxGzipBytes = int64_t{64} << 20;
// A gzip header and trailer alone take 18 bytes, so a tiny file has little or nothing to gain.
constexpr int64_t kMinGzipBytes = 128;
}  // namespace

// Parses one request head from the start of buf and can be called again whenever more bytes have
// arrived, as it keeps no state between calls. NeedMore leaves out untouched. On Error the status
// to answer with goes to errorStatus, if that is not null.
HeadParse ParseRequestHead(std::string_view buf, const TimeServerLimits& limits, HttpRequestHead& out,
                           int* errorStatus) {
    auto fail = [&](int status) {
        if (errorStatus) *errorStatus = status;
        return HeadParse::Error;
    };
    // Tolerate blank lines before the request line, as the HTTP rules allow.
    size_t pos = 0;
    while (pos < buf.size() && (buf[pos] == '\r' || buf[pos] == '\n')) ++pos;
    // Bounds the blank bytes that are tolerated, so a client cannot keep a connection busy with
    // line breaks alone.
    if (pos > 16) return fail(400);

    // Find the blank line that ends the head, within the limit.
    std::string_view window = buf.substr(0, std::min(buf.size(), limits.maxHeaderBytes));
    size_t end = std::string_view::npos, endLen = 0;
    // Looks for a line break followed at once by a second one, either bare or with a carriage
    // return. In "GET / HTTP/1.1\r\n\r\n" the first is at 15, so end is 16, endLen is 2 and the
    // head takes 18 bytes.
    for (size_t i = window.find('\n', pos); i != std::string_view::npos; i = window.find('\n', i + 1)) {
        if (i + 1 < window.size() && window[i + 1] == '\n') {
            end = i + 1;
            endLen = 1;
            break;
        }
        if (i + 2 < window.size() && window[i + 1] == '\r' && window[i + 2] == '\n') {
            end = i + 1;
            endLen = 2;
            break;
        }
    }
    if (end == std::string_view::npos) {
        // The window covers the whole limit and holds no end, so more input could not help. Below
        // the limit the caller is asked to read on.
        if (buf.size() >= limits.maxHeaderBytes) return fail(431);
        return HeadParse::NeedMore;
    }
    out = HttpRequestHead{};
    // Counted from the start of buf, skipped blank lines included, so the caller can drop exactly
    // this many bytes.
    out.headBytes = end + endLen;
    std::string_view head = buf.substr(pos, end - pos);

    // Cuts the next line off head, which it changes by reference. The carriage return is optional,
    // so lines ending in a bare line feed are read as well.
    auto nextLine = [&head]() {
        size_t nl = head.find('\n');
        std::string_view line = head.substr(0, nl);
        head.remove_prefix(nl == std::string_view::npos ? head.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    };

    // Request line: method SP target SP HTTP/1.x
    std::string_view line = nextLine();
    size_t sp1 = line.find(' ');
    if (sp1 == 0 || sp1 == std::string_view::npos) return fail(400);
    out.method = line.substr(0, sp1);
    for (unsigned char c : out.method)
        if (!IsTokenChar(c)) return fail(400);
    // The target ends at the next space. A further space falls into the version text: "GET /a b
    // HTTP/1.1" leaves "b HTTP/1.1", which fails the length test.
    size_t sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return fail(400);
    out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // Printable ASCII without spaces only. AnswerFile copies the target into a Location header,
    // where a line break would start a header of its own.
    for (unsigned char c : out.target)
        if (c <= 0x20 || c >= 0x7f) return fail(400);
    std::string_view version = line.substr(sp2 + 1);
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' || version[5] < '0' ||
        version[5] > '9' || version[7] < '0' || version[7] > '9')
        return fail(400);
    // A well-formed version such as HTTP/2.0 gets 505, whereas text that is no version at all got
    // 400 above.
    if (version[5] != '1') return fail(505);
    out.minorVersion = version[7] - '0';

    bool sawClose = false, sawKeepAlive = false, sawLength = false;
    int headerCount = 0;
    while (!head.empty()) {
        line = nextLine();
        if (line.empty()) break;
        // Counts repeated and unknown headers too, which bounds the work for one head separately
        // from its size in bytes.
        if (++headerCount > limits.maxHeaderCount) return fail(431);
        if (line.front() == ' ' || line.front() == '\t') return fail(400);  // obsolete line folding
        size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return fail(400);
        std::string_view name = line.substr(0, colon);
        // A space is not a token character, so "Name : value" is refused here without a test of
        // its own.
        for (unsigned char c : name)
            if (!IsTokenChar(c)) return fail(400);
        std::string_view value = TrimOws(line.substr(colon + 1));
        if (EqualsNoCase(name, "Content-Length")) {
            size_t n = 0;
            // from_chars skips no blanks and takes no plus sign, and the end pointer must reach
            // the end of the value: "12a" stops after 12 and is refused.
            auto r = std::from_chars(value.data(), value.data() + value.size(), n);
            if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size()) {
                // Too many digits to hold is certainly too large; anything else is malformed.
                if (r.ec == std::errc::result_out_of_range) return fail(413);
                return fail(400);
            }
            // Repeating the same length is accepted. Two different lengths would leave it open
            // where the next request starts on this connection.
            if (sawLength && n != out.contentLength) return fail(400);
            sawLength = true;
            out.contentLength = n;
        } else if (EqualsNoCase(name, "Transfer-Encoding")) {
            return fail(501);  // no request here carries a body worth streaming
        } else if (EqualsNoCase(name, "Connection")) {
            ReadConnection(value, sawClose, sawKeepAlive);
        } else if (EqualsNoCase(name, "Accept-Encoding")) {
            out.acceptGzip = out.acceptGzip || AcceptsGzip(value);
        } else if (EqualsNoCase(name, "If-None-Match")) {
            out.ifNoneMatch = value;
        } else if (EqualsNoCase(name, "If-Modified-Since")) {
            out.ifModifiedSince = value;
        }
    }
    if (out.contentLength > limits.maxBodyBytes) return fail(413);
    // From HTTP/1.1 on connections stay open unless told otherwise; HTTP/1.0 needs an explicit
    // keep-alive. If both words were sent, close wins.
    out.keepAlive = !sawClose && (out.minorVersion >= 1 || sawKeepAlive);
    return HeadParse::Done;
}

// What one RunLoop thread works with. Start fills in the descriptors before the thread begins and
// Stop clears up after joining it, so in between that thread alone touches these members.
struct TimeServer::Loop {
    struct Conn {
        int fd = -1;
        std::string peer;
        // Received bytes not yet consumed: part of a request, or several sent back to back.
        std::string in;
        // The answer being sent: text, then a shared compressed copy, then a file range.
        std::string out;
        size_t outOff = 0;
        // Shared ownership keeps the bytes alive while they are being sent, even if the cache
        // drops its entry meanwhile.
        std::shared_ptr<const std::string> blob;
        size_t blobOff = 0;
        int fileFd = -1;
        // The part of the file still to send, from fileOff up to but not including fileEnd.
        int64_t fileOff = 0, fileEnd = 0;
        int served = 0;
        // In SteadyMs time. RunLoop's sweep closes the connection once this has passed, and its
        // meaning changes with the phase: completing a request, getting an answer out, or waiting
        // idle.
        int64_t deadline = 0;
        bool closeAfterWrite = false;
        // Mirrors what epoll is watching for: writing when true, reading when false, not both. It
        // should change only through watch, or the two drift apart.
        bool wantWrite = false;
        std::list<int>::iterator age;  // place in the loop's order of last finished request
        // True until flush has emptied the text, the blob and the file in turn. While it holds, no
        // further request is answered, because there is room for just one answer.
        bool Sending() const { return !out.empty() || blob || fileFd >= 0; }
    };
    int epfd = -1;
    int reserveFd = -1;  // given up to accept-and-close when the process runs out of descriptors
    // Pointers and references to the entries survive inserts and rehashing, so a Conn reference
    // stays valid until that very connection is erased.
    std::unordered_map<int, Conn> conns;
    std::list<int> age;  // oldest first: the first one not sending makes room at the cap
};

// One cached result for a file, tied to the exact state it was made from. An entry with neither gz
// nor noGain set is pending, and requests get the plain file until the worker replaces it.
struct TimeServer::GzipEntry {
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t size = 0, mtime = 0;
    std::shared_ptr<const std::string> gz;
    bool noGain = false;   // compressed, and no smaller
    bool pending = false;  // queued for the worker
    // Device and inode notice a file replaced by another of the same name; size and time notice
    // one changed in place.
    bool Matches(const struct stat& st) const {
        return dev == st.st_dev && ino == st.st_ino && size == st.st_size && mtime == MtimeNs(st);
    }
    // The cache's copy of a file as it was when stat'ed: its compressed form, or a note that
    // compressing does not pay.
    static std::shared_ptr<GzipEntry> Of(const struct stat& st, size_t rawSize, std::string gz) {
        auto e = std::make_shared<GzipEntry>();
        e->dev = st.st_dev;
        e->ino = st.st_ino;
        e->size = st.st_size;
        e->mtime = MtimeNs(st);
        // Equal size counts as no gain: 1000 bytes that compress to 1000 would only cost the
        // client time to unpack. The note spares later requests from trying again.
        if (gz.size() >= rawSize) e->noGain = true;
        else e->gz = std::make_shared<const std::string>(std::move(gz));
        return e;
    }
};

TimeServer::TimeServer(TimeServerOptions options) : options_(std::move(options)) {
    // Brings the limits into ranges the rest relies on: at least one thread and one connection,
    // and at most 1 MiB each for head and body, so the input buffer of a connection stays within 2
    // MiB.
    auto& l = options_.limits;
    l.threads = std::clamp(l.threads, 1, 64);
    l.maxConnections = std::max(1, l.maxConnections);
    l.maxHeaderBytes = std::clamp<size_t>(l.maxHeaderBytes, 256, 1 << 20);
    l.maxBodyBytes = std::min<size_t>(l.maxBodyBytes, 1 << 20);
    l.keepAliveMaxRequests = std::max(1, l.keepAliveMaxRequests);
    l.keepAliveTimeoutMs = std::max(10, l.keepAliveTimeoutMs);
    l.requestTimeoutMs = std::max(10, l.requestTimeoutMs);
    (void)AvatarPng();  // draw it now, not on the first request
}

// The threads use this object through this, so they have to be joined before its members go away.
TimeServer::~TimeServer() { Stop(); }

std::string TimeServer::Url() const {
    // The wildcard addresses are for listening, not for connecting, so loopback takes their place.
    // Other IPv6 addresses get brackets: "fe80::1" becomes "[fe80::1]". The port is the one Start
    // found in use, which matters if 0 was asked for.
    const std::string& h = options_.bindHost;
    std::string host = h;
    if (h == "0.0.0.0" || h.empty()) host = "127.0.0.1";
    else if (h == "::") host = "[::1]";
    else if (h.find(':') != std::string::npos) host = "[" + h + "]";
    return fmt::format("http://{}:{}", host, port_);
}

int64_t TimeServer::NowMs() const {
    // The caller may supply the clock. With more than one loop this function is called from
    // several threads, so it has to allow that.
    if (options_.nowMs) return options_.nowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Says Connection: close, and the callers do close. After a head that could not be parsed there is
// no telling where the next request would begin.
std::string TimeServer::ErrorResponse(int status) const {
    std::string body = fmt::format("{} {}\n", status, Reason(status));
    return fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\n"
        "Connection: close\r\n\r\n{}",
        status, Reason(status), body.size(), body);
}

TimeServer::Reply TimeServer::Answer(const HttpRequestHead& head, bool keepAlive) {
    std::string_view path = head.target.substr(0, head.target.find('?'));
    // The two fixed paths come first, so a file of the same name in the web folder is never
    // reached.
    bool api = path == kTimestampPath || path == kAvatarPath;
    if (!api && !webRootReal_.empty()) return AnswerFile(head, keepAlive);
    bool isHead = head.method == "HEAD";
    std::string body;
    std::string_view type = "text/plain; charset=utf-8";
    std::string_view extra;
    int st = 200;
    if (api) {
        if (head.method != "GET" && !isHead) {
            st = 405;
            extra = "Allow: GET, HEAD\r\n";
            body = "405 Method Not Allowed\n";
        } else if (path == kTimestampPath) {
            body = options_.quoted ? fmt::format("\"{}\"", NowMs()) : fmt::format("{}", NowMs());
        } else {
            body = AvatarPng();
            type = "image/png";
        }
    } else {
        st = 404;
        body = "404 Not Found\n";
    }
    Reply r;
    r.status = st;
    r.text = fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n{}Connection: "
        "{}\r\n\r\n",
        st, Reason(st), type, body.size(), extra, keepAlive ? "keep-alive" : "close");
    // HEAD gets the same headers as GET, with the length of the body it would have had, but no
    // body.
    if (!isHead) r.text += body;
    return r;
}

// Builds the answer for one file of the web folder. If the Reply carries a descriptor in fileFd,
// it passes to the caller, who must close it; paths that return without one have closed whatever
// they opened.
TimeServer::Reply TimeServer::AnswerFile(const HttpRequestHead& head, bool keepAlive) {
    const bool isHead = head.method == "HEAD";
    const std::string_view connection = keepAlive ? "keep-alive" : "close";
    auto plain = [&](int st, std::string_view extra = {}) {
        Reply r;
        r.status = st;
        std::string body = fmt::format("{} {}\n", st, Reason(st));
        r.text = fmt::format(
            "HTTP/1.1 {} {}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\n"
            "Cache-Control: no-store\r\n{}Connection: {}\r\n\r\n",
            st, Reason(st), body.size(), extra, connection);
        if (!isHead) r.text += body;
        return r;
    };
    if (head.method != "GET" && !isHead) return plain(405, "Allow: GET, HEAD\r\n");

    size_t cut = head.target.find_first_of("?#");
    std::string_view path = head.target.substr(0, cut);
    std::vector<std::string> segments;
    bool trailingSlash = false;
    if (int bad = PathSegments(path, segments, trailingSlash)) return plain(bad);
    // The root and names ending in a slash stand for a folder's index page.
    const bool wantIndex = segments.empty() || trailingSlash;
    std::string full = webRootReal_;
    for (const auto& seg : segments) (full += '/') += seg;
    if (wantIndex) full += "/index.html";

    // Every link resolved, the file must still lie in the folder.
    auto inside = [this](const char* real) {
        std::string_view r(real), root(webRootReal_);
        if (root == "/") return true;
        // The character after the root must be a slash. With the root "/srv/www", plain prefix
        // matching would also let "/srv/www2/x" through.
        return r.size() > root.size() && r.substr(0, root.size()) == root && r[root.size()] == '/';
    };
    char real[PATH_MAX];
    if (!realpath(full.c_str(), real) || !inside(real)) return plain(404);
    // real has its links resolved, so O_NOFOLLOW fails if the last part has become a link since.
    // O_NONBLOCK keeps the open of a named pipe from holding up the whole loop; fstat then rules
    // the pipe out.
    int fd = open(real, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // Running out of descriptors passes, so it is reported as 503 and not as a missing file.
    if (fd < 0) return plain(errno == EMFILE || errno == ENFILE ? 503 : 404);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool dir = S_ISDIR(st.st_mode);
        close(fd);
        // A folder asked for without its slash is redirected, so that relative links on its index
        // page resolve below it: "/app?x=1" goes to "/app/?x=1". With wantIndex set, a folder is
        // itself named index.html, and another redirect would lead nowhere.
        if (dir && !wantIndex) {
            std::string location =
                fmt::format("Location: {}/{}\r\n", path,
                            cut == std::string_view::npos ? std::string_view() : head.target.substr(cut));
            return plain(301, location);
        }
        return plain(404);
    }

    // The representation: a fresh file.gz beside it, else a compressed copy, else the file.
    FileType type = TypeOf(real);
    bool gzip = false;
    // The stat the tag is made from: the .gz file's own if that is sent, otherwise the original's.
    // Last-Modified uses the original in either case.
    struct stat tagStat = st;
    std::shared_ptr<const std::string> blob;
    int gzFd = -1;
    if (head.acceptGzip && type.compressible && st.st_size >= kMinGzipBytes) {
        char gzReal[PATH_MAX];
        std::string gzPath = std::string(real) + ".gz";
        struct stat gst {};
        // The .gz neighbour can be a link as well, so it is resolved and checked against the
        // folder just like the file itself.
        if (realpath(gzPath.c_str(), gzReal) && inside(gzReal) &&
            (gzFd = open(gzReal, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)) >= 0) {
            // A .gz older than its original was made from earlier contents, and sending it would
            // show a stale file.
            if (fstat(gzFd, &gst) == 0 && S_ISREG(gst.st_mode) && MtimeNs(gst) >= MtimeNs(st)) {
                gzip = true;
                tagStat = gst;
            } else {
                close(gzFd);
                gzFd = -1;
            }
        }
        if (!gzip) {
            bool noGain = false;
            // A null result is no error here: the copy is still being made, does not pay or could
            // not be kept, and the plain file goes out.
            blob = CachedGzip(real, st, &noGain);
            gzip = blob != nullptr;
        }
    }
    std::string etag = EtagOf(tagStat, gzip);
    bool notModified = false;
    // If-None-Match takes precedence, and the date is not looked at when both are sent. The tag is
    // the finer test, since it holds size and nanoseconds.
    if (!head.ifNoneMatch.empty()) {
        notModified = EtagListMatches(head.ifNoneMatch, etag);
    } else if (!head.ifModifiedSince.empty()) {
        int64_t since = ParseHttpDate(head.ifModifiedSince);
        // HTTP dates carry whole seconds, so the fraction of the file's time is left out. With it,
        // a file from 10.5 s would look newer than the 10 s the client sends back. The first test
        // sets aside unreadable dates, which parse to -1.
        notModified = since >= 0 && static_cast<int64_t>(st.st_mtim.tv_sec) <= since;
    }
    int64_t length = gzFd >= 0 ? static_cast<int64_t>(tagStat.st_size)
                     : blob    ? static_cast<int64_t>(blob->size())
                               : static_cast<int64_t>(st.st_size);

    Reply r;
    r.status = notModified ? 304 : 200;
    // no-cache: the browser (and the page's service worker) asks again every time and mostly
    // gets a 304, so a new build is picked up at once.
    r.text = fmt::format("HTTP/1.1 {} {}\r\n", r.status, Reason(r.status));
    if (!notModified) {
        r.text += fmt::format("Content-Type: {}\r\nContent-Length: {}\r\n", type.type, length);
        if (gzip) r.text += "Content-Encoding: gzip\r\n";
    }
    // Sent with the plain form too, so that a cache does not hand a stored plain or compressed
    // copy to a client that asked for the other.
    if (type.compressible) r.text += "Vary: Accept-Encoding\r\n";
    r.text += fmt::format(
        "ETag: {}\r\nLast-Modified: {}\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n"
        "Connection: {}\r\n\r\n",
        etag, HttpDate(st.st_mtim.tv_sec), connection);
    if (notModified || isHead) {
        close(fd);
        if (gzFd >= 0) close(gzFd);
        return r;
    }
    // From here a single source is left, either a descriptor or the shared copy. The original's
    // descriptor is closed whenever it is not the one to be sent.
    if (gzFd >= 0) {
        close(fd);
        fd = gzFd;
    } else if (blob) {
        close(fd);
        fd = -1;
        r.blob = std::move(blob);
    }
    r.fileFd = fd;
    r.fileLen = fd >= 0 ? length : 0;
    return r;
}

// Returns a compressed copy if there is one, makes one at once for a small file, and queues a
// large one for the worker. The lock is released while a small file is read and compressed, so the
// other loops can go on using the cache.
std::shared_ptr<const std::string> TimeServer::CachedGzip(const std::string& path, const struct stat& st,
                                                          bool* noGain) {
    {
        std::lock_guard lk(gzipMu_);
        auto& e = gzipCache_[path];
        if (e && e->Matches(st)) {
            if (e->noGain) *noGain = true;
            return e->gz;  // empty while the worker is on it
        }
        if (st.st_size > kMaxGzipBytes) return nullptr;
        if (st.st_size > kInlineGzipBytes) {
            // The outdated copy leaves the byte count before its entry is replaced; otherwise
            // gzipBytes_ would grow with each change of the file and crowd out the rest.
            if (e && e->gz) gzipBytes_ -= e->gz->size();
            e = std::make_shared<GzipEntry>();
            e->dev = st.st_dev;
            e->ino = st.st_ino;
            e->size = st.st_size;
            e->mtime = MtimeNs(st);
            // Requests that come in meanwhile match this entry and return above, so the same state
            // of a file is queued once.
            e->pending = true;
            gzipQueue_.push_back(path);
            gzipCv_.notify_one();
            return nullptr;
        }
    }
    // Small: compress here and now.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::string raw, gz;
    // Two loops may get here for the same file together. Both compress it, and StoreGzip replaces
    // the first result with the second, count included.
    bool ok = ReadWhole(fd, static_cast<size_t>(st.st_size), raw) && GzipBytes(raw, gz, nullptr);
    close(fd);
    if (!ok) return nullptr;
    std::lock_guard lk(gzipMu_);
    StoreGzip(path, GzipEntry::Of(st, raw.size(), std::move(gz)));
    // Looked up again because StoreGzip may have left the slot empty for lack of room; the file
    // then goes out plain.
    auto& e = gzipCache_[path];
    if (e && e->noGain) *noGain = true;
    return e ? e->gz : nullptr;
}

// Called with gzipMu_ held. Keeps the cache within its bytes by dropping other copies first.
void TimeServer::StoreGzip(const std::string& path, std::shared_ptr<GzipEntry> entry) {
    auto& slot = gzipCache_[path];
    // Taken off first, since this copy is about to be replaced. The loop below skips the same
    // path, so it is not subtracted twice.
    if (slot && slot->gz) gzipBytes_ -= slot->gz->size();
    size_t need = entry->gz ? entry->gz->size() : 0;
    // Drops copies in the map's own order, not by age, until the new one fits: with a limit of 100
    // bytes, 90 used and 30 needed, it goes on until at most 70 remain.
    for (auto it = gzipCache_.begin(); gzipBytes_ + need > options_.gzipCacheBytes && it != gzipCache_.end(); ++it) {
        if (it->first == path || !it->second || !it->second->gz) continue;
        gzipBytes_ -= it->second->gz->size();
        // Empties the entry but keeps the key, so the iterator stays valid. Answers still sending
        // this copy hold their own reference, and the next request for the file starts afresh.
        it->second.reset();
    }
    if (gzipBytes_ + need > options_.gzipCacheBytes) {
        // Still too big: answer this once from the copy, keep nothing.
        slot.reset();
        return;
    }
    gzipBytes_ += need;
    slot = std::move(entry);
}

// The worker: first the web folder's large compressible files (so a first visit already gets
// them compressed), then whatever the loops queue.
void TimeServer::CompressLoop() {
    // Reads and compresses one file without holding the lock, so requests are not kept waiting for
    // a large file, and takes gzipMu_ only to store the result.
    auto compressOne = [this](const std::string& path) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat before {
        }, after{};
        std::string raw, gz;
        // The file is stat'ed before and after reading. If its time or size changed in between,
        // the bytes may mix two states, and the result is thrown away. A stop request ends up here
        // as a failure too.
        bool ok = fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && before.st_size <= kMaxGzipBytes &&
                  ReadWhole(fd, static_cast<size_t>(before.st_size), raw) && GzipBytes(raw, gz, &gzipStopFlag_) &&
                  fstat(fd, &after) == 0 && MtimeNs(after) == MtimeNs(before) && after.st_size == before.st_size;
        close(fd);
        std::lock_guard lk(gzipMu_);
        if (!ok) {
            gzipCache_.erase(path);  // the next request tries again
            return;
        }
        StoreGzip(path, GzipEntry::Of(before, raw.size(), std::move(gz)));
    };

    std::error_code ec;
    int seen = 0;
    namespace fs = std::filesystem;
    // The number of entries visited is bounded, so a huge folder cannot keep the worker from
    // reaching its queue. The stop flag is tested before each one.
    for (fs::recursive_directory_iterator it(webRootReal_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end && !gzipStopFlag_ && ++seen < 20000; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        int64_t size = static_cast<int64_t>(it->file_size(ec));
        if (ec || name.empty() || name.front() == '.' || !TypeOf(name).compressible || size <= kInlineGzipBytes ||
            size > kMaxGzipBytes)
            continue;
        char real[PATH_MAX];
        // The cache is keyed by the resolved path that AnswerFile looks up. Under the unresolved
        // name a copy would never be found.
        if (!realpath(it->path().c_str(), real)) continue;
        struct stat st {
        }, gst{};
        std::string gzPath = std::string(real) + ".gz";
        if (stat(real, &st) != 0) continue;
        if (stat(gzPath.c_str(), &gst) == 0 && MtimeNs(gst) >= MtimeNs(st)) continue;  // shipped compressed
        {
            std::lock_guard lk(gzipMu_);
            auto& e = gzipCache_[real];
            // The loops are already running, so a request may have entered this file first; it is
            // then ready or in the queue.
            if (e && e->Matches(st)) continue;
            e = std::make_shared<GzipEntry>();
            e->dev = st.st_dev;
            e->ino = st.st_ino;
            e->size = st.st_size;
            e->mtime = MtimeNs(st);
            // Marked before compressing, so a request arriving meanwhile gets the plain file and
            // does not queue it a second time.
            e->pending = true;
        }
        compressOne(real);
    }
    while (true) {
        std::string path;
        {
            std::unique_lock lk(gzipMu_);
            // The condition is tested before sleeping, so files queued during the scan above are
            // picked up although their notifications came when nobody was waiting.
            gzipCv_.wait(lk, [this] { return gzipStopFlag_ || !gzipQueue_.empty(); });
            if (gzipStopFlag_) return;
            path = std::move(gzipQueue_.front());
            gzipQueue_.pop_front();
        }
        compressOne(path);
    }
}

// Gives the whole answer as one string, without a connection. It takes over the Reply's descriptor
// and closes it, as a connection would after sending.
std::string TimeServer::Respond(const HttpRequestHead& head, bool keepAlive, int* status) {
    Reply r = Answer(head, keepAlive);
    if (status) *status = r.status;
    std::string out = std::move(r.text);
    if (r.blob) out += *r.blob;
    if (r.fileFd >= 0) {
        std::string body;
        if (ReadWhole(r.fileFd, static_cast<size_t>(r.fileLen), body)) out += body;
        close(r.fileFd);
    }
    return out;
}

bool TimeServer::Start(std::string* error) {
    // Starting a running server changes nothing and counts as success.
    if (running_) return true;
    auto setError = [&](std::string text) {
        log::Error("time server: {}", text);
        if (error) *error = std::move(text);
        return false;
    };
    if (!options_.webRoot.empty()) {
        char real[PATH_MAX];
        struct stat st {};
        if (!realpath(options_.webRoot.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode))
            return setError(fmt::format("web folder {} is not a readable folder", options_.webRoot));
        // Kept in resolved form, because AnswerFile compares resolved paths with it; a root that
        // still contained a link would match none of them.
        webRootReal_ = real;
    }
    // The cap stays below the descriptor limit, so that at the cap a new client can still be
    // accepted and make room by closing the oldest waiting one.
    rlimit nofile{};
    if (getrlimit(RLIMIT_NOFILE, &nofile) == 0 && nofile.rlim_cur != RLIM_INFINITY) {
        // Holds back descriptors for everything that is not a connection. A limit of 1024 with 4
        // threads leaves 1024 - 64 - 12 = 948. The min comes first so that a very large limit
        // still fits an int.
        int room = static_cast<int>(std::min<rlim_t>(nofile.rlim_cur, 1 << 20)) - 64 - 3 * options_.limits.threads;
        if (options_.limits.maxConnections > room) {
            options_.limits.maxConnections = std::max(8, room);
            log::Info("time server: at most {} connections (descriptor limit {})", options_.limits.maxConnections,
                      nofile.rlim_cur);
        }
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    std::string portText = std::to_string(options_.port);
    if (options_.port < 0 || options_.port > 65535) return setError(fmt::format("bad port {}", options_.port));
    int rc =
        getaddrinfo(options_.bindHost.empty() ? nullptr : options_.bindHost.c_str(), portText.c_str(), &hints, &res);
    if (rc != 0) return setError(fmt::format("cannot resolve {}: {}", options_.bindHost, gai_strerror(rc)));
    std::string lastError = "no address";
    // The first address that can be both bound and listened on is used, and the rest are not
    // tried. If none works, the error of the last attempt is reported.
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        // Non-blocking matters for accept: several loops may wake for one client, and those that
        // come too late must get EAGAIN instead of hanging.
        int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        int one = 1;
        // Lets a restarted server bind its port again while connections of the previous run are
        // still in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
            lastError = std::strerror(errno);
            close(fd);
            continue;
        }
        listenFd_ = fd;
        break;
    }
    freeaddrinfo(res);
    if (listenFd_ < 0)
        return setError(fmt::format("cannot listen on {}:{}: {}", options_.bindHost, options_.port, lastError));

    sockaddr_storage local{};
    socklen_t len = sizeof local;
    // Asks for the real port, because port 0 lets the system choose one. Url and the log use this
    // value.
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&local), &len);
    port_ = local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);

    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopFd_ < 0) {
        close(listenFd_);
        listenFd_ = -1;
        return setError(fmt::format("eventfd: {}", std::strerror(errno)));
    }
    for (int i = 0; i < options_.limits.threads; ++i) {
        auto loop = std::make_unique<Loop>();
        loop->epfd = epoll_create1(EPOLL_CLOEXEC);
        loop->reserveFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        epoll_event ev{};
        // EPOLLEXCLUSIVE keeps a new client from waking all the loops at once. Without it they
        // would all wake and most would find nothing to accept.
        ev.events = EPOLLIN | EPOLLEXCLUSIVE;
        ev.data.fd = listenFd_;
        epoll_ctl(loop->epfd, EPOLL_CTL_ADD, listenFd_, &ev);
        ev.events = EPOLLIN;  // level-triggered and never read: wakes every loop
        ev.data.fd = stopFd_;
        epoll_ctl(loop->epfd, EPOLL_CTL_ADD, stopFd_, &ev);
        loops_.push_back(std::move(loop));
    }
    running_ = true;
    // Started only after loops_ is complete. Each thread keeps a plain pointer to its Loop, which
    // stays put because loops_ owns it through a unique_ptr.
    for (auto& loop : loops_) threads_.emplace_back([this, l = loop.get()] { RunLoop(*l); });
    if (!webRootReal_.empty()) {
        // Cleared before the worker starts, as an earlier Stop leaves it set and the worker would
        // end at once.
        gzipStopFlag_ = false;
        gzipThread_ = std::thread([this] { CompressLoop(); });
        log::Info("time server listening on {}, serving {}", Url(), webRootReal_);
    } else {
        log::Info("time server listening on {}", Url());
    }
    return true;
}

// The order matters: wake and join the loops, then the worker, and only then close descriptors and
// clear shared state. A second call finds the descriptors at -1 and nothing to join, which is what
// happens when the destructor runs after an explicit Stop.
void TimeServer::Stop() {
    if (stopFd_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
    }
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    {
        // Set under the lock, so the worker cannot test its condition, miss the change and then
        // sleep through the notification.
        std::lock_guard lk(gzipMu_);
        gzipStopFlag_ = true;
        gzipCv_.notify_all();
    }
    if (gzipThread_.joinable()) gzipThread_.join();
    // No lock is needed any more, since the threads that used the cache have been joined.
    gzipCache_.clear();
    gzipQueue_.clear();
    gzipBytes_ = 0;
    for (auto& loop : loops_) {
        for (auto& [fd, c] : loop->conns) {
            close(fd);
            if (c.fileFd >= 0) close(c.fileFd);
        }
        loop->conns.clear();
        if (loop->epfd >= 0) close(loop->epfd);
        if (loop->reserveFd >= 0) close(loop->reserveFd);
    }
    loops_.clear();
    connections_ = 0;
    if (listenFd_ >= 0) close(listenFd_);
    if (stopFd_ >= 0) close(stopFd_);
    if (running_) log::Info("time server on port {} stopped", port_);
    listenFd_ = stopFd_ = -1;
    running_ = false;
}

// One thread's event loop. Each turn accepts clients, reads and answers requests, continues
// unfinished answers and closes connections past their deadline. The lambdas share one convention:
// flush and serve return false once the connection is closed, and the Conn reference must not be
// used after that.
void TimeServer::RunLoop(Loop& loop) {
    const TimeServerLimits& lim = options_.limits;
    // Room for the largest head plus the largest body, so a request within the limits always fits.
    // Bytes beyond that wait in the socket.
    const size_t inCap = lim.maxHeaderBytes + lim.maxBodyBytes;
    // What one connection may send in one turn of the loop: a large file goes out in slices, so
    // the other clients of the loop are answered in between.
    constexpr size_t kWriteSlice = 512 * 1024;
    std::vector<epoll_event> events(256);
    int64_t lastSweep = SteadyMs();

    auto logAccess = [this](const TimeServerAccess& a) {
        if (options_.accessLog) options_.accessLog(a);
        else log::Debug("time server: {} \"{} {}\" {} {}", a.peer, a.method, a.target, a.status, a.bytes);
    };
    // The one way to end a connection while the loop runs, so that the file, the age list, epoll
    // and the shared count stay in step. It destroys the Conn, and an unknown descriptor is
    // ignored.
    auto closeConn = [&](int fd) {
        auto it = loop.conns.find(fd);
        if (it == loop.conns.end()) return;
        if (it->second.fileFd >= 0) close(it->second.fileFd);
        // Must come before the map entry is erased, because the list position is stored in that
        // entry.
        loop.age.erase(it->second.age);
        epoll_ctl(loop.epfd, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        loop.conns.erase(it);
        connections_.fetch_sub(1);
    };
    auto watch = [&](Loop::Conn& c, bool write) {
        // Saves a system call in the usual case, where an answer goes out in one go and reading
        // was never switched off.
        if (c.wantWrite == write) return;
        c.wantWrite = write;
        epoll_event ev{};
        // Reading is off while an answer waits to go out, so a client that sends requests without
        // taking the answers is held back by its own full socket.
        ev.events = write ? EPOLLOUT : EPOLLIN;
        ev.data.fd = c.fd;
        epoll_ctl(loop.epfd, EPOLL_CTL_MOD, c.fd, &ev);
    };
    // Sends what is queued, one slice at most; false when the connection is finished (closed here).
    auto flush = [&](Loop::Conn& c) {
        size_t budget = kWriteSlice;
        while (c.Sending()) {
            if (budget == 0) {
                // Moved on with each slice, so it limits how long a client may stall, not how long
                // a large file may take in total.
                c.deadline = SteadyMs() + lim.requestTimeoutMs;
                watch(c, true);  // level-triggered: the next turn goes on from here
                return true;
            }
            ssize_t n = 0;
            if (!c.out.empty()) {
                // Clearing the text lets the next pass go on to the blob or the file. When nothing
                // is left, Sending turns false and the loop ends.
                if (c.outOff == c.out.size()) {
                    c.out.clear();
                    c.outOff = 0;
                    continue;
                }
                // MSG_NOSIGNAL turns a write to a closed connection into an error code; otherwise
                // SIGPIPE could end the whole process.
                n = send(c.fd, c.out.data() + c.outOff, std::min(c.out.size() - c.outOff, budget), MSG_NOSIGNAL);
                if (n > 0) c.outOff += static_cast<size_t>(n);
            } else if (c.blob) {
                if (c.blobOff == c.blob->size()) {
                    c.blob.reset();
                    c.blobOff = 0;
                    continue;
                }
                n = send(c.fd, c.blob->data() + c.blobOff, std::min(c.blob->size() - c.blobOff, budget), MSG_NOSIGNAL);
                if (n > 0) c.blobOff += static_cast<size_t>(n);
            } else {
                if (c.fileOff >= c.fileEnd) {
                    close(c.fileFd);
                    c.fileFd = -1;
                    continue;
                }
                off_t off = static_cast<off_t>(c.fileOff);
                n = sendfile(c.fd, c.fileFd, &off, std::min(static_cast<size_t>(c.fileEnd - c.fileOff), budget));
                if (n == 0) {  // the file shrank under us: the promised length cannot be kept
                    closeConn(c.fd);
                    return false;
                }
                if (n > 0) c.fileOff += n;
            }
            if (n > 0) {
                budget -= std::min(budget, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The socket buffer is full. The offsets keep the position, and the next EPOLLOUT
            // event calls flush again.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                c.deadline = SteadyMs() + lim.requestTimeoutMs;
                watch(c, true);
                return true;
            }
            closeConn(c.fd);
            return false;
        }
        if (c.closeAfterWrite) {
            closeConn(c.fd);
            return false;
        }
        watch(c, false);
        // Leftover input means another request has begun, which gets the request time; an empty
        // buffer means an idle connection.
        c.deadline = SteadyMs() + (c.in.empty() ? lim.keepAliveTimeoutMs : lim.requestTimeoutMs);
        return true;
    };
    // Answers every complete request in the input; false when the connection was closed.
    auto serve = [&](Loop::Conn& c) {
        // Requests sent back to back are answered in order, one at a time. If an answer cannot go
        // out at once the loop stops, and the EPOLLOUT branch calls serve again when it is done.
        while (!c.in.empty() && !c.Sending()) {
            HttpRequestHead head;
            int errStatus = 400;
            HeadParse r = ParseRequestHead(c.in, lim, head, &errStatus);
            if (r == HeadParse::NeedMore) break;
            if (r == HeadParse::Error) {
                c.out = ErrorResponse(errStatus);
                c.closeAfterWrite = true;
                logAccess({c.peer, {}, {}, errStatus, c.out.size()});
                // Without a valid head there is no boundary to go on from, so whatever followed is
                // dropped.
                c.in.clear();
                return flush(c);
            }
            // The body is waited for and then skipped unread, so that the next request starts at
            // the right byte: a head of 120 bytes and a length of 5 remove 125.
            size_t total = head.headBytes + head.contentLength;
            if (c.in.size() < total) break;  // the (small, capped) body is still coming
            ++c.served;
            // The last permitted request is already answered with close: with a maximum of 100,
            // the 100th has served at 100, and 100 < 100 is false.
            bool keep = head.keepAlive && c.served < lim.keepAliveMaxRequests;
            Reply reply = Answer(head, keep);
            c.closeAfterWrite = !keep;
            logAccess({c.peer, Sanitize(head.method, 16), Sanitize(head.target), reply.status, reply.Bytes()});
            c.out = std::move(reply.text);
            c.outOff = 0;
            c.blob = std::move(reply.blob);
            c.blobOff = 0;
            // The descriptor now belongs to the connection, which closes it in flush, closeConn or
            // Stop.
            c.fileFd = reply.fileFd;
            c.fileOff = reply.fileOff;
            c.fileEnd = reply.fileOff + reply.fileLen;
            // Removed only now, after head has been used for the answer and the log line.
            c.in.erase(0, total);
            // splice moves the list node itself, so the iterator kept in c.age stays valid.
            loop.age.splice(loop.age.end(), loop.age, c.age);  // a finished request: youngest again
            if (!flush(c)) return false;
        }
        return true;
    };
    // At the cap: close this loop's connection that has gone longest without finishing a
    // request (idle keep-alive, or a head still trickling in), never one that is being answered.
    auto evictOldest = [&]() {
        for (int fd : loop.age) {
            if (loop.conns.at(fd).Sending()) continue;
            // Returns right after this, since closeConn erases from the list being walked.
            closeConn(fd);
            return true;
        }
        return false;
    };

    while (true) {
        // The timeout lets the sweep below run even when nothing happens on the sockets. After an
        // interrupted wait n is -1, so the event loop is skipped and only the sweep is done.
        int n = epoll_wait(loop.epfd, events.data(), static_cast<int>(events.size()), 200);
        if (n < 0 && errno != EINTR) {
            log::Error("time server: epoll_wait: {}", std::strerror(errno));
            break;
        }
        bool stop = false;
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            if (fd == stopFd_) {
                // Noted and acted on after the batch, so events already fetched are still handled.
                stop = true;
                continue;
            }
            if (fd == listenFd_) {
                // A bounded batch per turn: the loop's own clients are not starved by a flood of
                // new ones, and the others loops take their share of the queue.
                for (int batch = 0; batch < 64; ++batch) {
                    sockaddr_storage peer{};
                    socklen_t plen = sizeof peer;
                    int cfd =
                        accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &plen, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (cfd < 0) {
                        if (errno == EINTR || errno == ECONNABORTED) continue;
                        if ((errno == EMFILE || errno == ENFILE) && loop.reserveFd >= 0) {
                            // Out of descriptors: take the waiting client off the queue so the
                            // listening socket stops waking us, then keep a spare again.
                            close(loop.reserveFd);
                            int drop = accept(listenFd_, nullptr, nullptr);
                            if (drop >= 0) close(drop);
                            loop.reserveFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
                            continue;
                        }
                        break;  // EAGAIN: no more waiting
                    }
                    // The place is counted before the test, so loops accepting at the same moment
                    // cannot pass the cap together. With a cap of 100 and 100 open, fetch_add
                    // returns 100, and either an old connection makes room or the place is given
                    // back and the client closed.
                    if (connections_.fetch_add(1) >= lim.maxConnections && !evictOldest()) {
                        connections_.fetch_sub(1);
                        close(cfd);
                        continue;
                    }
                    int one = 1;
                    // Sends short answers at once instead of letting the system hold them back to
                    // join them with later data.
                    setsockopt(cfd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event ev{};
                    ev.events = EPOLLIN;
                    ev.data.fd = cfd;
                    if (epoll_ctl(loop.epfd, EPOLL_CTL_ADD, cfd, &ev) != 0) {
                        close(cfd);
                        connections_.fetch_sub(1);
                        continue;
                    }
                    Loop::Conn& c = loop.conns[cfd];
                    c.fd = cfd;
                    c.peer = PeerText(peer);
                    // The first request's head must be complete by then, however it trickles in.
                    c.deadline = SteadyMs() + lim.requestTimeoutMs;
                    c.age = loop.age.insert(loop.age.end(), cfd);
                }
                continue;
            }
            auto it = loop.conns.find(fd);
            // An earlier event in this batch may have closed the connection, for instance to make
            // room for a new client.
            if (it == loop.conns.end()) continue;
            Loop::Conn& c = it->second;
            if (events[i].events & EPOLLOUT) {
                if (!flush(c)) continue;
                // Needed because bytes already moved into c.in cause no further read event;
                // without this call those requests would sit there until the deadline.
                if (!serve(c)) continue;  // requests that arrived while we were writing
                continue;
            }
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                bool closed = false;
                while (c.in.size() < inCap) {
                    char buf[4096];
                    size_t want = std::min(sizeof buf, inCap - c.in.size());
                    ssize_t got = recv(fd, buf, want, 0);
                    if (got > 0) {
                        // A keep-alive connection's next request gets its own time from its first
                        // byte; a new connection's time already runs from its accept.
                        if (c.in.empty() && c.served > 0) c.deadline = SteadyMs() + lim.requestTimeoutMs;
                        c.in.append(buf, static_cast<size_t>(got));
                        // A short read means the socket is empty for now, which saves a further
                        // call. Later bytes, or the end of the stream, wake the level-triggered
                        // loop again.
                        if (static_cast<size_t>(got) < want) break;
                        continue;
                    }
                    if (got < 0 && errno == EINTR) continue;
                    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                    closed = true;  // peer finished or failed
                    break;
                }
                // With input left over, complete requests in it are still answered below before
                // the connection goes.
                if (closed && c.in.empty()) {
                    closeConn(fd);
                    continue;
                }
                if (!serve(c)) continue;
                if (closed) {
                    // Half-closed peer: what was answerable has been answered.
                    if (!c.Sending()) closeConn(fd);
                    else c.closeAfterWrite = true;
                    continue;
                }
                if (c.in.size() >= inCap && !c.Sending()) {
                    // Full buffer and still no complete request: the head limit answers 431
                    // from the parser; only a body could get here.
                    c.out = ErrorResponse(413);
                    c.closeAfterWrite = true;
                    c.in.clear();
                    flush(c);
                }
            }
        }
        if (stop) break;
        int64_t now = SteadyMs();
        if (now - lastSweep >= 100) {
            lastSweep = now;
            // Collected first and closed afterwards, because closeConn erases from the map that
            // the loop walks. Expired connections are closed without an answer.
            std::vector<int> expired;
            for (auto& [cfd, c] : loop.conns)
                if (now >= c.deadline) expired.push_back(cfd);
            for (int cfd : expired) closeConn(cfd);
        }
    }
}

}  // namespace pb
