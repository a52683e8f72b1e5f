// The time server's web folder: types, compression, revalidation, paths that try to leave the
// folder, large files beside other clients, and room for a live client at the connection cap.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "ChildProcess.h"
#include "RawSocket.h"
#include "platform/Http.h"
#include "support/TempDir.h"
#include "time/TimeServer.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using pb::TimeServer;
using timetest::Connect;
using timetest::ReadFor;
using timetest::SendAll;

namespace {

// A reply taken apart for checking. Status 0 means that the connection failed or the reply could
// not be read, so a test's status check reports it.
struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool Has(const std::string& name) const { return headers.count(name) != 0; }
    // An absent header reads as an empty string, which lets tests compare values without first
    // asking whether the header is there.
    std::string Get(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Splits a raw reply at the first blank line: status and headers before it, body after it. The
// body is kept byte for byte, still compressed if it was sent so. A header that occurs twice keeps
// its last value.
Answer Parse(const std::string& raw) {
    Answer a;
    size_t end = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return a;
    // "HTTP/1.1 " is nine characters, so in "HTTP/1.1 200 OK" the three characters from offset 9
    // are "200".
    a.status = std::stoi(raw.substr(9, 3));
    size_t pos = raw.find("\r\n") + 2;
    // The last header's line break is found at end itself, which puts pos at end + 2 and stops the
    // loop.
    while (pos < end) {
        size_t nl = raw.find("\r\n", pos);
        std::string line = raw.substr(pos, nl - pos);
        size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Skips the colon and the single space expected after it.
        a.headers[name] = line.substr(colon + 2);
        pos = nl + 2;
    }
    a.body = raw.substr(end + 4);
    return a;
}

// One request on its own connection, read to the server's close.
Answer Fetch(int port, const std::string& method, const std::string& target, const std::string& extra = {}) {
    // "Connection: close" makes the end of the reply visible as a close, so no length has to be
    // parsed here. The 64 MB limit is far above the files fetched this way. Extra header lines
    // must each bring their own line break.
    int fd = Connect(port);
    if (fd < 0) return {};
    SendAll(fd, method + " " + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n" + extra + "\r\n");
    std::string raw = ReadFor(fd, 10s, nullptr, size_t{64} << 20);
    close(fd);
    return Parse(raw);
}

// Unpacks a gzip body, or returns a marker text that matches no expected body when the data is
// damaged, cut short or not compressed at all.
std::string Gunzip(const std::string& gz) {
    z_stream z{};
    // 15 is the largest window, and adding 16 makes zlib accept only the gzip wrapper, not a bare
    // zlib stream.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    char buf[65536];
    int rc = Z_OK;
    // Each round fills the buffer afresh and keeps only what was written. Input that runs out
    // early gives an error code instead of Z_STREAM_END, so the loop cannot spin on a truncated
    // body.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string("<not gzip>");
}

// Makes missing parent folders first and replaces an existing file. The stream is a temporary, so
// the file is flushed and closed before the function returns.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Makes repetitive text that compresses well. The number after each word is the current length
// modulo 977, so lines differ and a misplaced block would show. The last line is cut to reach the
// exact size.
std::string TextOf(size_t bytes, const std::string& word) {
    std::string s;
    while (s.size() < bytes) s += word + std::to_string(s.size() % 977) + "\n";
    s.resize(bytes);
    return s;
}

// Bytes that gzip cannot shrink, and the same ones for the same seed.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    // Four spare bytes let the last whole write run past n. With n = 5 the writes start at 0 and 4
    // and end at 8, within the 9 bytes held, and the resize below trims to 5.
    std::string s(n + 4, '\0');
    for (size_t i = 0; i < n; i += 4) {
        uint32_t v = rng();
        std::memcpy(s.data() + i, &v, 4);
    }
    s.resize(n);
    return s;
}

// A folder like the browser build, and a secret beside it that must never be served.
class StaticFiles : public ::testing::Test {
protected:
    // Runs before each test in a new temporary folder, so tests may change or add files without
    // affecting one another. The server is not started here, because several tests write more
    // files first.
    void SetUp() override {
        web = tmp.path() / "web";
        Write(tmp.path() / "secret.txt", "SECRET-OUTSIDE");
        Write(tmp.path() / "outside" / "secret.txt", "SECRET-OUTSIDE");
        Write(web / "index.html", "<!doctype html><title>paintbot</title>" + TextOf(2000, "page"));
        Write(web / "paintbot.js", TextOf(5000, "var x = "));
        // The length is given because the text begins with a zero byte, which would otherwise end
        // the string at once.
        Write(web / "paintbot.wasm", std::string("\0asm\1\0\0\0", 8) + TextOf(3000, "code"));
        Write(web / "paintbot.data", TextOf(4000, "data"));
        Write(web / "tables.json", "{\"a\": [" + TextOf(1000, "1,") + "0]}");
        Write(web / "manifest.webmanifest", "{\"name\": \"paintbot\"}");
        Write(web / "icon.png", "\x89PNG\r\n\x1a\n" + RandomBytes(4000, 1));
        Write(web / "style.css", TextOf(1000, "body { margin: 0 } "));
        Write(web / "notes.txt", TextOf(1000, "note"));
        Write(web / "art.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\">" + TextOf(1000, " ") + "</svg>");
        Write(web / "favicon.ico", TextOf(1000, "ico"));
        Write(web / "sub" / "index.html", "SUB-INDEX");
        Write(web / ".hidden", "HIDDEN");
        // Three links: a folder and a file outside the web folder, which must not be followed, and
        // a file inside it, which may be.
        fs::create_directory_symlink(tmp.path() / "outside", web / "link-out");
        fs::create_symlink(tmp.path() / "secret.txt", web / "link-file");
        fs::create_symlink(web / "notes.txt", web / "link-inside.txt");
    }

    // Starts a server on the web folder with a fixed clock, so the timestamp reply is known in
    // advance. A failed start is recorded as a test failure but the object is still returned.
    // Destroying it at the end of a test comes before the fixture removes the folder.
    std::unique_ptr<TimeServer> StartServer(int threads = 2) {
        pb::TimeServerOptions o;
        o.nowMs = [] { return int64_t{1'700'000'000'000}; };
        o.accessLog = [](const pb::TimeServerAccess&) {};
        o.webRoot = web.string();
        o.limits.threads = threads;
        auto s = std::make_unique<TimeServer>(std::move(o));
        EXPECT_TRUE(s->Start());
        return s;
    }

    std::string Read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    testing_support::TempDir tmp;
    fs::path web;
};

}  // namespace

// Walks the ordinary replies in one run: a content type for each extension, index pages, the
// redirect to a folder, absent files and refused methods. It ends with the built-in paths, which
// must win over files of the same name.
TEST_F(StaticFiles, TypesIndexHeadRedirectMissingAndTheClockFirst) {
    // A file where the clock's path is: the clock still answers.
    Write(web / "api" / "apps" / "game" / "timestamp.action", "FILE-NOT-CLOCK");
    auto s = StartServer();
    const int port = s->Port();
    const std::vector<std::pair<std::string, std::string>> types = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/paintbot.js", "text/javascript; charset=utf-8"},
        {"/paintbot.wasm", "application/wasm"},
        {"/paintbot.data", "application/octet-stream"},
        {"/tables.json", "application/json"},
        {"/manifest.webmanifest", "application/manifest+json"},
        {"/icon.png", "image/png"},
        {"/style.css", "text/css; charset=utf-8"},
        {"/notes.txt", "text/plain; charset=utf-8"},
        {"/art.svg", "image/svg+xml"},
        {"/favicon.ico", "image/x-icon"},
        {"/link-inside.txt", "text/plain; charset=utf-8"},  // a link that stays in the folder
    };
    for (const auto& [path, type] : types) {
        Answer a = Fetch(port, "GET", path);
        ASSERT_EQ(a.status, 200) << path;
        EXPECT_EQ(a.Get("content-type"), type) << path;
        // The link has its target's content, so its body is compared with notes.txt; other paths
        // name their file once the leading slash is cut.
        std::string file = path == "/link-inside.txt" ? "notes.txt" : path.substr(1);
        EXPECT_EQ(a.body, Read(web / file)) << path;
        EXPECT_EQ(a.Get("content-length"), std::to_string(a.body.size())) << path;
        EXPECT_FALSE(a.Get("etag").empty()) << path;
        EXPECT_FALSE(a.Get("last-modified").empty()) << path;
        EXPECT_EQ(a.Get("cache-control"), "no-cache") << path;

        // HEAD must announce the same length and tag as GET while sending no body, so the length
        // is compared with the GET reply and not with what arrived.
        Answer h = Fetch(port, "HEAD", path);
        EXPECT_EQ(h.status, 200) << path;
        EXPECT_EQ(h.Get("content-length"), a.Get("content-length")) << path;
        EXPECT_EQ(h.Get("etag"), a.Get("etag")) << path;
        EXPECT_TRUE(h.body.empty()) << path;
    }
    EXPECT_EQ(Fetch(port, "GET", "/").body, Read(web / "index.html"));
    // The query plays no part in finding the file.
    EXPECT_EQ(Fetch(port, "GET", "/?v=3").body, Read(web / "index.html"));
    EXPECT_EQ(Fetch(port, "GET", "/sub/").body, "SUB-INDEX");
    // A folder without its final slash redirects, so that relative links in its index page resolve
    // inside the folder. The query must survive the move.
    Answer redirect = Fetch(port, "GET", "/sub?x=1");
    EXPECT_EQ(redirect.status, 301);
    EXPECT_EQ(redirect.Get("location"), "/sub/?x=1");
    EXPECT_EQ(Fetch(port, "GET", "/missing.js").status, 404);
    EXPECT_EQ(Fetch(port, "GET", "/sub/missing/").status, 404);
    // This file exists, yet the answer is the same as for an absent one.
    EXPECT_EQ(Fetch(port, "GET", "/.hidden").status, 404);
    Answer post = Fetch(port, "POST", "/index.html");
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.Get("allow"), "GET, HEAD");

    Answer clock = Fetch(port, "GET", std::string(TimeServer::kTimestampPath));
    EXPECT_EQ(clock.body, "1700000000000");
    EXPECT_EQ(Fetch(port, "GET", std::string(TimeServer::kAvatarPath)).Get("content-type"), "image/png");
}

// Covers which form of a file is sent and when it is sent again. The first part picks plain or
// gzip from the request header, the second waits for a large file's compressed copy, and the last
// checks tags and dates before and after a file changes.
TEST_F(StaticFiles, GzipWhenAcceptedFromAFreshFileGzOrCompressedAndRevalidation) {
    // A .gz beside a file wins while it is at least as new; a stale one is ignored.
    const std::string shippedGz = [] {
        // Builds a small gzip file whose content differs from paintbot.js and style.css, so the
        // body alone shows whether the server used the file on disk or compressed the original.
        std::string gz;
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
        std::string in = "SHIPPED-COMPRESSED-COPY";
        // Ample room for a 23-character text, so a single deflate call finishes; the buffer is
        // then cut to the bytes really written.
        gz.resize(256);
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(gz.data());
        z.avail_out = static_cast<uInt>(gz.size());
        deflate(&z, Z_FINISH);
        gz.resize(z.total_out);
        deflateEnd(&z);
        return gz;
    }();
    Write(web / "paintbot.js.gz", shippedGz);
    Write(web / "style.css.gz", shippedGz);
    // One hour older than the stylesheet makes this copy stale, while the script's copy, written
    // after its original, counts as fresh.
    fs::last_write_time(web / "style.css.gz", fs::last_write_time(web / "style.css") - 1h);
    // Large enough to go to the compressing worker rather than being compressed on request.
    const std::string big = TextOf(600 * 1024, "module ");
    Write(web / "big.wasm", big);

    auto s = StartServer();
    const int port = s->Port();
    struct Case {
        std::string path, acceptEncoding;
        bool gzip;
        std::string expected;  // what the body is, once decompressed
    };
    // The header is a list with weights: "gzip;q=0.5" still accepts gzip, "gzip;q=0" forbids it,
    // "*" accepts any coding, and an empty entry sends no header at all.
    const std::vector<Case> cases = {
        {"/paintbot.wasm", "gzip, deflate, br", true, Read(web / "paintbot.wasm")},
        {"/index.html", "deflate, gzip;q=0.5", true, Read(web / "index.html")},
        {"/index.html", "*", true, Read(web / "index.html")},
        {"/index.html", "", false, Read(web / "index.html")},
        {"/index.html", "gzip;q=0", false, Read(web / "index.html")},
        {"/index.html", "br", false, Read(web / "index.html")},
        {"/icon.png", "gzip", false, Read(web / "icon.png")},  // already compressed
        {"/paintbot.js", "gzip", true, "SHIPPED-COMPRESSED-COPY"},
        {"/style.css", "gzip", true, Read(web / "style.css")},  // stale .gz: compressed here
    };
    for (const auto& c : cases) {
        std::string extra = c.acceptEncoding.empty() ? "" : "Accept-Encoding: " + c.acceptEncoding + "\r\n";
        Answer a = Fetch(port, "GET", c.path, extra);
        ASSERT_EQ(a.status, 200) << c.path << " " << c.acceptEncoding;
        EXPECT_EQ(a.Get("content-encoding") == "gzip", c.gzip) << c.path << " " << c.acceptEncoding;
        EXPECT_EQ(a.Get("content-length"), std::to_string(a.body.size()));
        EXPECT_EQ(c.gzip ? Gunzip(a.body) : a.body, c.expected) << c.path << " " << c.acceptEncoding;
        // The reply for a file that has two forms must name the header that chose between them, or
        // a shared cache could hand gzip to a client that cannot read it. The image has one form
        // and is left out.
        if (c.path != "/icon.png") {
            EXPECT_EQ(a.Get("vary"), "Accept-Encoding") << c.path;
        }
    }

    // The large file: plain until the worker has its compressed copy, then that copy.
    Answer bigGz;
    // Up to 500 tries with 20 ms pauses, about ten seconds at least, before the copy counts as
    // missing. Each plain reply on the way must still be complete.
    for (int i = 0; i < 500 && bigGz.Get("content-encoding") != "gzip"; ++i) {
        bigGz = Fetch(port, "GET", "/big.wasm", "Accept-Encoding: gzip\r\n");
        ASSERT_EQ(bigGz.status, 200);
        if (bigGz.Get("content-encoding") != "gzip") {
            EXPECT_EQ(bigGz.body, big);
            std::this_thread::sleep_for(20ms);
        }
    }
    ASSERT_EQ(bigGz.Get("content-encoding"), "gzip");
    // Below a quarter of the size, which the repetitive text reaches easily; a poorly compressed
    // copy would fail.
    EXPECT_LT(bigGz.body.size(), big.size() / 4);
    EXPECT_EQ(Gunzip(bigGz.body), big);

    // Revalidation: the tag of what would be sent, or the date; a changed file is sent again.
    Answer plain = Fetch(port, "GET", "/notes.txt");
    Answer gz = Fetch(port, "GET", "/notes.txt", "Accept-Encoding: gzip\r\n");
    ASSERT_NE(plain.Get("etag"), gz.Get("etag")) << "the two forms need two tags";
    // The header may list several tags. The first one matches nothing, so a 304 shows that the
    // whole list is read.
    Answer same = Fetch(port, "GET", "/notes.txt", "If-None-Match: W/\"x\", " + plain.Get("etag") + "\r\n");
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    EXPECT_EQ(same.Get("etag"), plain.Get("etag"));
    // The gzip tag sent without Accept-Encoding must not match, because the plain form would be
    // sent and the client does not hold that one.
    EXPECT_EQ(Fetch(port, "GET", "/notes.txt", "If-None-Match: " + gz.Get("etag") + "\r\n").status, 200);
    EXPECT_EQ(Fetch(port, "GET", "/notes.txt", "If-Modified-Since: " + plain.Get("last-modified") + "\r\n").status,
              304);
    // The date is far older than the file, so the file counts as changed and is sent in full.
    EXPECT_EQ(Fetch(port, "GET", "/notes.txt", "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n").status, 200);
    const std::string changedText = "CHANGED " + TextOf(3000, "new ");
    Write(web / "notes.txt", changedText);
    // HTTP dates count whole seconds, and the rewrite may fall in the same second as the first
    // write. Two seconds more makes the new time differ in every form.
    fs::last_write_time(web / "notes.txt", fs::last_write_time(web / "notes.txt") + 2s);
    Answer changed = Fetch(port, "GET", "/notes.txt", "If-None-Match: " + plain.Get("etag") + "\r\n");
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, changedText);
    Answer changedGz = Fetch(port, "GET", "/notes.txt", "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(changedGz.Get("content-encoding"), "gzip");
    EXPECT_EQ(Gunzip(changedGz.body), changedText) << "a stale compressed copy must not be served";
}

// Tries to reach the outside files by dot segments, encoded characters, absolute paths and links.
// Targets that are malformed or climb upwards get 400, while well-formed ones that name nothing
// servable get 404.
TEST_F(StaticFiles, PathsThatLeaveTheFolderAreRefused) {
    auto s = StartServer();
    struct Case {
        std::string target;
        int status;
    };
    const std::vector<Case> cases = {
        {"/../secret.txt", 400},
        {"/sub/../../secret.txt", 400},
        {"/%2e%2e/secret.txt", 400},
        {"/%2E%2E/secret.txt", 400},
        {"/.%2e/secret.txt", 400},
        {"/sub/..%2f..%2fsecret.txt", 400},
        {"/%2fsecret.txt", 400},
        {"/..%5csecret.txt", 400},
        {"/..\\secret.txt", 400},
        {"/index.html%00.txt", 400},
        {"/%00", 400},
        {"/%", 400},
        {"/%2", 400},
        {"/%zz", 400},
        {"/./index.html", 400},
        {"http://t/../secret.txt", 400},
        {"*", 400},
        {"//secret.txt", 404},
        {fs::absolute(tmp.path() / "secret.txt").string(), 404},  // the absolute path, under the folder
        {"/link-out/secret.txt", 404},
        {"/link-file", 404},
        {"/.hidden", 404},
    };
    for (const auto& c : cases) {
        Answer a = Fetch(s->Port(), "GET", c.target);
        EXPECT_EQ(a.status, c.status) << c.target;
        // Checked apart from the status, because an error page must not carry the file's text
        // either. Both outside files contain this word.
        EXPECT_EQ(a.body.find("SECRET"), std::string::npos) << c.target;
    }
    EXPECT_EQ(Fetch(s->Port(), "GET", "/index.html").status, 200) << "still serving";
}

// Two downloads are left unread so that they block on full socket buffers, and small requests must
// still be answered by the same loop. The downloads are then read to the end and compared with the
// file.
TEST_F(StaticFiles, ALargeFileArrivesWholeWhileTheSameLoopServesOthers) {
    // Half random (no gain from gzip), half text: 24 MB, as big as the preloaded data gets.
    const std::string large = RandomBytes(12 << 20, 7) + TextOf(12 << 20, "tile ");
    Write(web / "paintbot.data", large);
    auto s = StartServer(1);  // one loop: the download and the other client share it
    const int port = s->Port();

    std::vector<int> downloads;
    for (const std::string& enc : {std::string(), std::string("Accept-Encoding: gzip\r\n")}) {
        int fd = Connect(port);
        ASSERT_GE(fd, 0);
        // Without "Connection: close" the server may keep the connection open, so the end of the
        // reply has to be worked out from its length.
        ASSERT_TRUE(SendAll(fd, "GET /paintbot.data HTTP/1.1\r\nHost: t\r\n" + enc + "\r\n"));
        downloads.push_back(fd);
    }
    // Nobody reads the downloads yet, so they stay unfinished; the clock must still answer.
    std::this_thread::sleep_for(100ms);
    pb::http::Options quick;
    quick.readTimeoutMs = 5000;
    for (int i = 0; i < 20; ++i) {
        auto r = pb::http::GetSync(s->TimestampUrl(), quick);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.body, "1700000000000");
    }
    for (size_t i = 0; i < downloads.size(); ++i) {
        std::string raw;
        // The total size of the reply, unknown until its headers have arrived. If they never do,
        // it keeps this value and the size check below fails.
        size_t need = std::string::npos;
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while ((need == std::string::npos || raw.size() < need) && std::chrono::steady_clock::now() < deadline) {
            std::string got = ReadFor(downloads[i], 1s, nullptr, size_t{1} << 20);
            raw += got;
            size_t end = raw.find("\r\n\r\n");
            // Once the blank line is in, the total is headers plus body. With the blank line at
            // 200 and a plain body of 25165824 bytes, need is 200 + 4 + 25165824 = 25166028.
            if (need == std::string::npos && end != std::string::npos)
                need = end + 4 + std::stoul(Parse(raw.substr(0, end + 4)).Get("content-length"));
        }
        close(downloads[i]);
        ASSERT_EQ(raw.size(), need) << "download " << i;
        Answer a = Parse(raw);
        ASSERT_EQ(a.status, 200);
        // Either form is accepted for both downloads, since a large file may be sent plain while
        // its compressed copy is not ready. Comparing inside EXPECT_TRUE also keeps 24 MB out of a
        // failure message.
        EXPECT_TRUE(a.body == large || Gunzip(a.body) == large) << "download " << i << " arrived damaged";
    }
}

// Fills the server with clients that never finish a request, then checks that real requests still
// get through and that a download begun earlier is not sacrificed for them.
TEST_F(StaticFiles, AtTheConnectionCapTheOldestWaitingClientMakesRoom) {
    pb::TimeServerOptions o;
    o.accessLog = [](const pb::TimeServerAccess&) {};
    o.webRoot = web.string();
    o.limits.threads = 1;
    o.limits.maxConnections = 40;
    // With these long timeouts, room can only come from closing a waiting client, not from one
    // expiring.
    o.limits.requestTimeoutMs = 60'000;  // the crowd would otherwise be gone before the test ends
    o.limits.keepAliveTimeoutMs = 60'000;
    Write(web / "paintbot.data", RandomBytes(8 << 20, 3));
    TimeServer s(std::move(o));
    ASSERT_TRUE(s.Start());

    // A download being sent is never the one closed.
    int download = Connect(s.Port());
    ASSERT_TRUE(SendAll(download, "GET /paintbot.data HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
    // Gives the server time to begin sending, so the download counts as active before the crowd
    // arrives.
    std::this_thread::sleep_for(100ms);
    // Five times the cap of idle and half-sent requests, all left open.
    std::vector<int> crowd;
    for (int i = 0; i < 200; ++i) {
        int fd = Connect(s.Port());
        ASSERT_GE(fd, 0);
        // Odd clients stop in the middle of a header and even ones send nothing. The result is
        // ignored, because the server may already have closed the connection to make room.
        if (i % 2) SendAll(fd, "GET /index.html HTTP/1.1\r\nX-Wait: ");
        crowd.push_back(fd);
    }
    pb::http::Options quick;
    quick.readTimeoutMs = 5000;
    for (int i = 0; i < 20; ++i) {
        auto r = pb::http::GetSync(s.Url() + "/index.html", quick);
        // Twenty requests in a row, since a single success could be luck with one free place.
        ASSERT_TRUE(r.ok) << "request " << i << ": " << r.error;
        EXPECT_EQ(r.body, Read(web / "index.html"));
    }
    bool closed = false;
    // The limit is twice the file's size, so reading ends by the server's close and not by the
    // limit; closed then confirms it.
    std::string raw = ReadFor(download, 30s, &closed, size_t{16} << 20);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Parse(raw).body, Read(web / "paintbot.data"));
    close(download);
    for (int fd : crowd) close(fd);
}

// Runs the real server program as a child, so its options, its start line and its exit codes are
// tested as well as the server class.
TEST(TimeServerProgram, ServesTheWebFolderGivenWithWeb) {
    testing_support::TempDir tmp;
    Write(tmp.path() / "index.html", "<!doctype html>HELLO");
    timetest::ChildProcess child;
    ASSERT_TRUE(child.Start({PAINTBOT_TIME_SERVER_EXE, "--port", "0", "--quiet", "--web", tmp.path().string()}));
    auto line = child.ReadLineWith("listening on", 10s);
    ASSERT_TRUE(line);
    // The port is taken from behind the last colon of the start line, since port 0 left the choice
    // to the system.
    std::string base = "http://127.0.0.1:" + line->substr(line->rfind(':') + 1);
    auto page = pb::http::GetSync(base + "/");
    EXPECT_EQ(page.body, "<!doctype html>HELLO");
    EXPECT_TRUE(pb::http::GetSync(base + "/api/apps/game/timestamp.action").ok);
    auto st = child.Stop(SIGTERM, 10s);
    ASSERT_TRUE(st);
    // SIGTERM must lead to an orderly exit with code 0. A server that ignored it would be killed
    // after ten seconds, and the check above would fail.
    EXPECT_EQ(WEXITSTATUS(*st), 0);

    timetest::ChildProcess bad;
    ASSERT_TRUE(bad.Start({PAINTBOT_TIME_SERVER_EXE, "--port", "0", "--web", (tmp.path() / "nope").string()}));
    // Signal 0 delivers nothing, so Stop serves here as a bounded wait for the program to end by
    // itself. A missing web folder must make it exit with an error; if it kept running, Stop would
    // kill it and return nothing.
    auto badSt = bad.Stop(0, 10s);
    ASSERT_TRUE(badSt);
    EXPECT_NE(WEXITSTATUS(*badSt), 0);
}
