/*
 * Turns a grid room into a graph of resting tiles and slides, then searches it for swipes that
 * paint everything. SolveLevel runs Prepare once, and both AStar and Beam read the resulting
 * Problem without changing it. AStar returns true when it has a final answer, solved or
 * impossible, and false when its state budget runs out, which is the cue for Beam. Stop 0 is the
 * start tile throughout, and state 0 ends the walk back along parents. FindSweep is a separate
 * depth-first search that works on tiles directly.
 */
#include "levels/LevelSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <map>
#include <tuple>
#include <unordered_set>

#include <fmt/format.h>

namespace pb::maze {
namespace {

using Bits = std::vector<uint64_t>;

// Sets pack 64 members to a word, so member 70 is bit 6 of word 1. There is no range check: the
// set must already have enough words.
bool Test(const Bits& b, size_t i) { return (b[i >> 6] >> (i & 63)) & 1; }
void Set(Bits& b, size_t i) { b[i >> 6] |= uint64_t{1} << (i & 63); }

// Each step can be undone (a shift-xor or a multiplication by an odd number), so different inputs
// give different outputs and Beam's keys all differ.
uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// Stops, slides between them and the goals each slide paints.
struct Problem {
    struct Edge {
        int from, to;
        SwipeDirection swipe;
    };
    std::vector<int> stopTile;  // stop -> tile
    std::vector<Edge> edges;
    // Indexed by the numeric value of SwipeDirection, so those values have to stay within 0 to 3.
    std::vector<std::array<int, 4>> out;  // stop -> edge per swipe, -1 when the slide goes nowhere
    int goals = 0;
    size_t words = 0;             // words of a goal set
    std::vector<Bits> edgeGoals;  // edge -> goals it paints
    struct Word {
        uint32_t index;
        uint64_t bits;
    };
    std::vector<std::vector<Word>> edgeWords;  // edge -> the words of edgeGoals that are not 0
    // Per stop, every goal from the farthest to the nearest (in slides until it is painted), so
    // the farthest undone goal is the first undone one in the list.
    std::vector<uint16_t> farGoal;    // stop * goals + i -> goal
    std::vector<uint16_t> farSlides;  // stop * goals + i -> its slides
    // False leaves farGoal and farSlides empty, and Heuristic then falls back to a bound of 0 or
    // 1.
    bool haveBound = false;
    std::string error;
};

// No sequence of slides from the stop paints the goal. Being the largest value, it sorts such
// goals to the front of farGoal.
constexpr uint16_t kFar = 0xffff;

// Finds stops and slides from the start, groups tiles into goals, drops implied goals and
// tabulates distances, in that order. When a tile cannot be painted it returns early with error
// set and goals still 0, so the caller has to look at error first.
Problem Prepare(const LevelGrid& g) {
    Problem p;
    std::vector<int> stopOf(static_cast<size_t>(g.TileCount()), -1);
    std::vector<std::vector<int>> edgeTiles;
    std::deque<int> queue;
    auto addStop = [&](int tile) {
        if (stopOf[static_cast<size_t>(tile)] >= 0) return stopOf[static_cast<size_t>(tile)];
        int id = static_cast<int>(p.stopTile.size());
        stopOf[static_cast<size_t>(tile)] = id;
        p.stopTile.push_back(tile);
        p.out.push_back({-1, -1, -1, -1});
        queue.push_back(id);
        return id;
    };
    // Must be the first stop added, since both searches begin at stop 0.
    addStop(g.Start());
    std::vector<int> path;
    while (!queue.empty()) {
        int s = queue.front();
        queue.pop_front();
        for (SwipeDirection d : kAllSwipes) {
            path.clear();
            int end = g.Slide(p.stopTile[static_cast<size_t>(s)], d, &path);
            if (path.empty()) continue;
            int to = addStop(end);
            p.out[static_cast<size_t>(s)][static_cast<size_t>(d)] = static_cast<int>(p.edges.size());
            p.edges.push_back({s, to, d});
            edgeTiles.push_back(path);
        }
    }

    // Slides that paint each tile; tiles with the same slides form one goal.
    size_t E = p.edges.size(), ew = (E + 63) / 64;
    // Inverts edgeTiles: bit e of tileEdges[t] is set when slide e paints tile t. Tiles with equal
    // sets get painted at the same moments, so the set itself can serve as the map key.
    std::vector<Bits> tileEdges(static_cast<size_t>(g.TileCount()), Bits(ew, 0));
    for (size_t e = 0; e < E; ++e)
        for (int t : edgeTiles[e]) Set(tileEdges[static_cast<size_t>(t)], e);
    std::map<Bits, int> groupOf;
    std::vector<Bits> groups;
    for (int t = 0; t < g.TileCount(); ++t) {
        // The start tile counts as painted from the outset, so it needs no slide and must not
        // become a goal.
        if (g.Blocked(t) || t == g.Start()) continue;
        const Bits& b = tileEdges[static_cast<size_t>(t)];
        if (std::all_of(b.begin(), b.end(), [](uint64_t w) { return w == 0; })) {
            p.error = fmt::format("tile ({}, {}) can never be painted", g.X(t), g.Y(t));
            return p;
        }
        if (groupOf.emplace(b, static_cast<int>(groups.size())).second) groups.push_back(b);
    }
    // A goal whose every slide also paints another goal is done whenever that one is.
    auto subset = [&](const Bits& a, const Bits& b) {
        for (size_t i = 0; i < ew; ++i)
            if (a[i] & ~b[i]) return false;
        return true;
    };
    std::vector<Bits> kept;
    for (size_t c = 0; c < groups.size(); ++c) {
        bool implied = false;
        // Goal c is dropped when another goal's slides are a subset of its own. With slides {2}
        // for a and {2, 5} for c, finishing a takes slide 2, which paints c as well, so a is kept
        // and c is not. The groups all differ, so two goals can never drop each other.
        for (size_t a = 0; a < groups.size() && !implied; ++a) implied = a != c && subset(groups[a], groups[c]);
        if (!implied) kept.push_back(groups[c]);
    }
    p.goals = static_cast<int>(kept.size());
    // At least one word even without goals, so a state's row is never empty. 65 goals take (65 +
    // 63) / 64 = 2 words.
    p.words = std::max<size_t>(1, (kept.size() + 63) / 64);
    p.edgeGoals.assign(E, Bits(p.words, 0));
    for (size_t c = 0; c < kept.size(); ++c)
        for (size_t e = 0; e < E; ++e)
            if (Test(kept[c], e)) Set(p.edgeGoals[e], c);
    p.edgeWords.resize(E);
    for (size_t e = 0; e < E; ++e)
        for (size_t w = 0; w < p.words; ++w)
            if (p.edgeGoals[e][w]) p.edgeWords[e].push_back({static_cast<uint32_t>(w), p.edgeGoals[e][w]});

    // Lower bounds: backwards breadth-first search from the slides of each goal.
    size_t N = p.stopTile.size();
    // The tables need an entry per goal and stop. Above 8,388,608 entries they are skipped, and
    // the searches go on with the weaker estimate.
    if (kept.size() * N <= (size_t{8} << 20)) {
        std::vector<std::vector<int>> in(N);
        for (size_t e = 0; e < E; ++e) in[static_cast<size_t>(p.edges[e].to)].push_back(p.edges[e].from);
        std::vector<uint16_t> bound(kept.size() * N, kFar);  // goal * stops + stop
        std::vector<int> q;
        for (size_t c = 0; c < kept.size(); ++c) {
            uint16_t* d = &bound[c * N];
            q.clear();
            for (size_t e = 0; e < E; ++e) {
                int f = p.edges[e].from;
                if (Test(kept[c], e) && d[f] == kFar) {
                    d[f] = 1;
                    q.push_back(f);
                }
            }
            for (size_t h = 0; h < q.size(); ++h) {
                int v = q[h];
                for (int u : in[static_cast<size_t>(v)])
                    if (d[u] == kFar) {
                        // q is in order of distance, so the first value written is the smallest.
                        // If a slide from stop 1 paints the goal and stop 0 can only slide to stop
                        // 1 without painting it, stop 1 gets 1 and stop 0 gets 2.
                        d[u] = static_cast<uint16_t>(d[v] + 1);
                        q.push_back(u);
                    }
            }
        }
        size_t G = kept.size();
        p.farGoal.resize(G * N);
        p.farSlides.resize(G * N);
        std::vector<uint16_t> order(G);
        for (size_t s = 0; s < N; ++s) {
            for (size_t c = 0; c < G; ++c) order[c] = static_cast<uint16_t>(c);
            std::stable_sort(order.begin(), order.end(),
                             [&](uint16_t a, uint16_t b) { return bound[a * N + s] > bound[b * N + s]; });
            for (size_t i = 0; i < G; ++i) {
                p.farGoal[s * G + i] = order[i];
                p.farSlides[s * G + i] = bound[order[i] * N + s];
            }
        }
        p.haveBound = true;
    }
    return p;
}

// Search states in one arena: stop, goals done, and the way back.
struct Arena {
    size_t words;
    // Row id * words holds the goal set of state id. The vectors below, up to expanded, have one
    // entry per id and grow together in Find.
    std::vector<uint64_t> bits;
    std::vector<uint32_t> parent;
    std::vector<uint16_t> stop;
    std::vector<uint16_t> g;
    std::vector<uint16_t> h;
    std::vector<uint8_t> swipe;
    std::vector<uint8_t> expanded;
    std::vector<uint32_t> table;  // open addressing; 0 = empty, else id + 1
    size_t count = 0;

    explicit Arena(size_t w) : words(w), table(1 << 12, 0) {}

    const uint64_t* Bits(uint32_t id) const { return &bits[size_t{id} * words]; }

    uint64_t Hash(const uint64_t* b, int s) const {
        uint64_t hh = Mix(static_cast<uint64_t>(s) + 0x9e3779b97f4a7c15ull);
        for (size_t i = 0; i < words; ++i) hh = Mix(hh ^ b[i]) + i;
        return hh;
    }

    // The id of the state, and whether it is new.
    std::pair<uint32_t, bool> Find(const uint64_t* b, int s) {
        // Grows before the table would be more than half full, so a probe always meets an empty
        // slot and the loop below ends. The initial 4096 slots double on the first call made with
        // 2048 states stored.
        if ((count + 1) * 2 > table.size()) Grow();
        size_t mask = table.size() - 1, i = Hash(b, s) & mask;
        while (table[i]) {
            uint32_t id = table[i] - 1;
            if (stop[id] == s && std::equal(b, b + words, Bits(id))) return {id, false};
            i = (i + 1) & mask;
        }
        auto id = static_cast<uint32_t>(count++);
        // b must not point into bits, as a vector cannot insert a range of its own elements;
        // ForEachSuccessor passes its scratch set instead.
        bits.insert(bits.end(), b, b + words);
        parent.push_back(0);
        stop.push_back(static_cast<uint16_t>(s));
        g.push_back(0);
        h.push_back(0);
        swipe.push_back(0);
        expanded.push_back(0);
        table[i] = id + 1;
        return {id, true};
    }

    void Grow() {
        std::vector<uint32_t> t(table.size() * 2, 0);
        size_t mask = t.size() - 1;
        for (uint32_t id = 0; id < count; ++id) {
            size_t i = Hash(Bits(id), stop[id]) & mask;
            while (t[i]) i = (i + 1) & mask;
            t[i] = id + 1;
        }
        table.swap(t);
    }

    // Follows parents back to state 0, so the swipes come out last first and need reversing. State
    // 0 itself gives an empty path.
    std::vector<SwipeDirection> PathTo(uint32_t id) const {
        std::vector<SwipeDirection> out;
        while (id != 0) {
            out.push_back(static_cast<SwipeDirection>(swipe[id]));
            id = parent[id];
        }
        std::reverse(out.begin(), out.end());
        return out;
    }
};

bool Done(const uint64_t* done, int goal) { return (done[goal >> 6] >> (goal & 63)) & 1; }

// Slides until the farthest undone goal is painted (0 when all are done, kFar when one cannot be).
int Heuristic(const Problem& p, const uint64_t* done, int stop) {
    size_t G = static_cast<size_t>(p.goals);
    if (G == 0) return 0;
    if (!p.haveBound) {
        // Without the tables, at least one more slide is still certain while a goal is undone, so
        // 1 is a valid lower bound.
        for (size_t c = 0; c < G; ++c)
            if (!Done(done, static_cast<int>(c))) return 1;
        return 0;
    }
    const uint16_t* goal = &p.farGoal[static_cast<size_t>(stop) * G];
    // Goals that cannot be reached come first, so one that is still undone gives kFar at once.
    for (size_t i = 0; i < G; ++i)
        if (!Done(done, goal[i])) return p.farSlides[static_cast<size_t>(stop) * G + i];
    return 0;
}

// Goals still undone.
int Open(const Problem& p, const uint64_t* done) {
    int n = 0;
    for (size_t w = 0; w < p.words; ++w) n += std::popcount(done[w]);
    return p.goals - n;
}

bool Complete(const Problem& p, const uint64_t* done) { return Open(p, done) == 0; }

// Every state one swipe from `id`: fn(swipe, stop reached, its state, whether the state is new).
// `next` is scratch space of p.words words.
template <typename Fn>
void ForEachSuccessor(const Problem& p, Arena& a, uint32_t id, Bits& next, Fn&& fn) {
    int s = a.stop[id];
    for (SwipeDirection d : kAllSwipes) {
        int e = p.out[static_cast<size_t>(s)][static_cast<size_t>(d)];
        if (e < 0) continue;
        // Fetched anew for each swipe, because the previous round's Find may have moved the
        // arena's storage.
        const uint64_t* cur = a.Bits(id);
        const Bits& add = p.edgeGoals[static_cast<size_t>(e)];
        for (size_t w = 0; w < p.words; ++w) next[w] = cur[w] | add[w];
        int to = p.edges[static_cast<size_t>(e)].to;
        auto [nid, fresh] = a.Find(next.data(), to);
        fn(d, to, nid, fresh);
    }
}

// States wait in buckets by g + h. One slide lowers h by at most 1, so a successor never lands
// below the current bucket, f only has to move up, and the first complete state taken out has the
// fewest swipes.
bool AStar(const Problem& p, const SolveOptions& o, SolveResult& r) {
    Arena a(p.words);
    Bits start(p.words, 0);
    a.Find(start.data(), 0);
    a.h[0] = static_cast<uint16_t>(Heuristic(p, start.data(), 0));
    std::vector<std::vector<uint32_t>> buckets(static_cast<size_t>(a.h[0]) + 1);
    buckets[a.h[0]].push_back(0);
    Bits next(p.words);
    for (size_t f = a.h[0]; f < buckets.size(); ++f) {
        while (!buckets[f].empty()) {
            uint32_t id = buckets[f].back();
            buckets[f].pop_back();
            // A state reached again by a shorter way is pushed a second time and its old entry
            // stays behind. Pushed with 5 + 3 into bucket 8 and later with 4 + 3 into bucket 7, it
            // is expanded from 7, and the entry in 8 is skipped here.
            if (a.expanded[id] || size_t{a.g[id]} + a.h[id] != f) continue;
            a.expanded[id] = 1;
            // Tested when taken out, not when made: a complete state just generated may still have
            // a shorter rival waiting in a lower bucket.
            if (Complete(p, a.Bits(id))) {
                r.swipes = a.PathTo(id);
                r.solved = r.optimal = true;
                r.nodes = a.count;
                return true;
            }
            if (a.count > o.maxNodes) {
                r.nodes = a.count;
                return false;
            }
            const uint16_t g = static_cast<uint16_t>(a.g[id] + 1);
            ForEachSuccessor(p, a, id, next, [&](SwipeDirection d, int to, uint32_t nid, bool fresh) {
                // A new state's g is a placeholder 0, so the comparison is only for known ones. It
                // also turns away states rejected below for kFar, whose g stays 0.
                if (!fresh && (a.expanded[nid] || a.g[nid] <= g)) return;
                if (fresh) a.h[nid] = static_cast<uint16_t>(Heuristic(p, next.data(), to));
                if (a.h[nid] == kFar) return;  // some goal can no longer be reached
                a.g[nid] = g;
                a.parent[nid] = id;
                a.swipe[nid] = static_cast<uint8_t>(d);
                size_t nf = size_t{g} + a.h[nid];
                if (nf >= buckets.size()) buckets.resize(nf + 1);
                buckets[nf].push_back(nid);
            });
        }
    }
    r.nodes = a.count;
    r.error = "no sequence of swipes paints every tile";
    return true;  // searched everything: no solution at all
}

// A set of 64-bit fingerprints (open addressing, 0 stands for empty).
class FingerprintSet {
public:
    // Whether it was new.
    bool Insert(uint64_t f) {
        f |= 1;  // never 0
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        size_t mask = slots_.size() - 1, i = f & mask;
        while (slots_[i]) {
            if (slots_[i] == f) return false;
            i = (i + 1) & mask;
        }
        slots_[i] = f;
        ++count_;
        return true;
    }
    void Clear() {
        std::fill(slots_.begin(), slots_.end(), 0);
        count_ = 0;
    }

private:
    void Grow() {
        // The doubled table is swapped in first and refilled through Insert, which counts the
        // entries again, hence the reset of count_. The extra room keeps Insert from calling Grow
        // in turn.
        std::vector<uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        count_ = 0;
        for (uint64_t f : old)
            if (f) Insert(f);
    }
    std::vector<uint64_t> slots_ = std::vector<uint64_t>(1 << 10, 0);
    size_t count_ = 0;
};

// Breadth-first by number of swipes, keeping the `beamWidth` states with the fewest goals left
// (then the nearest farthest goal). Only the current layer's goal sets are held, and every state
// the beam kept is a parent index and a swipe. Candidates of one layer are told apart by a 64-bit
// fingerprint, the xor of a random key per done goal and one per stop, kept up to date slide by
// slide; a clash would only drop a candidate, never make a wrong sequence.
bool Beam(const Problem& p, const SolveOptions& o, SolveResult& r) {
    const size_t W = p.words;
    // A fixed seed gives the same keys, and so the same choices, on every run.
    uint64_t seed = 0x2545f4914f6cdd1dull;
    auto key = [&] { return Mix(seed += 0x9e3779b97f4a7c15ull); };
    std::vector<uint64_t> goalKey(static_cast<size_t>(p.goals)), stopKey(p.stopTile.size());
    for (auto& k : goalKey) k = key();
    for (auto& k : stopKey) k = key();

    struct Step {
        uint32_t parent;
        uint8_t swipe;
    };
    std::vector<Step> kept{{0, 0}};  // kept[0]: the start
    struct State {
        uint32_t id;  // into kept
        uint16_t stop;
        int open;
        uint64_t print;
    };
    std::vector<State> layer{{0, 0, p.goals, stopKey[0]}}, nextLayer;
    std::vector<uint64_t> layerBits(W, 0), nextBits;
    struct Cand {
        int open, h;
        uint32_t from;  // layer index
        uint8_t swipe;
        uint64_t print;
    };
    std::vector<Cand> cand;
    FingerprintSet layerSeen;
    std::vector<uint64_t> next(W);
    auto pathTo = [&](uint32_t id) {
        std::vector<SwipeDirection> out;
        for (; id != 0; id = kept[id].parent) out.push_back(static_cast<SwipeDirection>(kept[id].swipe));
        std::reverse(out.begin(), out.end());
        return out;
    };
    // Repeats are only noticed within one layer, so the beam could circle through earlier states
    // without end; this cap stops it. 10 goals and 20 stops allow 4 * 10 + 20 + 8 = 68 layers.
    int maxDepth = 4 * p.goals + static_cast<int>(p.stopTile.size()) + 8;
    for (int depth = 0; depth < maxDepth && !layer.empty(); ++depth) {
        cand.clear();
        layerSeen.Clear();
        for (size_t li = 0; li < layer.size(); ++li) {
            const State& st = layer[li];
            const uint64_t* cur = &layerBits[li * W];
            // All states of a layer took the same number of swipes, so the first complete one is
            // as short as any other in it. optimal stays false, because the beam may have dropped
            // a shorter way earlier.
            if (st.open == 0) {
                r.swipes = pathTo(st.id);
                r.solved = true;
                return true;
            }
            for (SwipeDirection d : kAllSwipes) {
                int e = p.out[st.stop][static_cast<size_t>(d)];
                if (e < 0) continue;
                int to = p.edges[static_cast<size_t>(e)].to;
                // xor undoes itself, so the old stop's key cancels out and the new one goes in
                // without touching the goal part.
                uint64_t f = st.print ^ stopKey[st.stop] ^ stopKey[static_cast<size_t>(to)];
                int open = st.open;
                std::copy_n(cur, W, next.data());
                for (const auto& [w, bits] : p.edgeWords[static_cast<size_t>(e)]) {
                    // Only goals not yet done may enter the print, as xoring a done goal's key
                    // again would take it out. fresh & (fresh - 1) clears the lowest set bit: 1100
                    // becomes 1000, then 0.
                    for (uint64_t fresh = bits & ~cur[w]; fresh; fresh &= fresh - 1) {
                        f ^= goalKey[w * 64 + static_cast<size_t>(std::countr_zero(fresh))];
                        --open;
                    }
                    next[w] |= bits;
                }
                if (!layerSeen.Insert(f)) continue;
                int hh = Heuristic(p, next.data(), to);
                if (hh == kFar) continue;
                ++r.nodes;
                cand.push_back({open, hh, static_cast<uint32_t>(li), static_cast<uint8_t>(d), f});
            }
        }
        size_t keep = std::min(cand.size(), o.beamWidth);
        // Ties go to the earlier candidate.
        std::partial_sort(cand.begin(), cand.begin() + static_cast<std::ptrdiff_t>(keep), cand.end(),
                          [&](const Cand& a, const Cand& b) {
                              return std::tie(a.open, a.h, a.from, a.swipe) < std::tie(b.open, b.h, b.from, b.swipe);
                          });
        nextLayer.clear();
        nextBits.resize(keep * W);
        // Candidates carry no goal sets. They are rebuilt here for the survivors alone, from the
        // parent's row plus the slide.
        for (size_t k = 0; k < keep; ++k) {
            const Cand& c = cand[k];
            const State& from = layer[c.from];
            int e = p.out[from.stop][c.swipe];
            uint64_t* b = &nextBits[k * W];
            std::copy_n(&layerBits[c.from * W], W, b);
            for (const auto& [w, bits] : p.edgeWords[static_cast<size_t>(e)]) b[w] |= bits;
            // The new id is the size of kept before the push below, so the two pushes must stay in
            // this order.
            nextLayer.push_back({static_cast<uint32_t>(kept.size()),
                                 static_cast<uint16_t>(p.edges[static_cast<size_t>(e)].to), c.open, c.print});
            kept.push_back({from.id, c.swipe});
        }
        layer.swap(nextLayer);
        layerBits.swap(nextBits);
    }
    return false;
}

}  // namespace

SolveResult SolveLevel(const LevelGrid& grid, const SolveOptions& options) {
    SolveResult r;
    Problem p = Prepare(grid);
    r.stops = static_cast<int>(p.stopTile.size());
    r.goals = p.goals;
    if (!p.error.empty()) {
        r.error = p.error;
        return r;
    }
    // Both searches store stop numbers in 16 bits.
    if (p.stopTile.size() > 0xfffe) {
        r.error = "room too large for the solver";
        return r;
    }
    SolveOptions o = options;
    // The budget is only ever lowered. With the defaults, 200 stops exceed 128, and the smaller of
    // 2,000,000 and 100,000 applies.
    if (o.manyStops > 0 && p.stopTile.size() > o.manyStops) o.maxNodes = std::min(o.maxNodes, o.manyStopsNodes);
    if (AStar(p, o, r)) return r;
    if (o.fallback && Beam(p, o, r)) return r;
    r.error = fmt::format("no sequence found within {} search states", o.maxNodes);
    return r;
}

// painted, left and trail are shared by the whole recursion, and each level undoes its own slide
// before trying the next. On success nothing is undone, so trail is the answer.
SweepSearch FindSweep(const LevelGrid& g, size_t maxNodes, std::vector<SwipeDirection>* sweep) {
    // Depth-first: every slide must enter only unpainted tiles.
    size_t n = static_cast<size_t>(g.TileCount());
    std::vector<bool> painted(n, false);
    int left = 0;
    for (size_t i = 0; i < n; ++i) {
        painted[i] = g.Blocked(static_cast<int>(i));
        if (!painted[i]) ++left;
    }
    painted[static_cast<size_t>(g.Start())] = true;
    --left;
    std::unordered_set<std::string> seen;
    std::vector<SwipeDirection> trail;
    size_t nodes = 0;
    bool outOfBudget = false;
    // One bit per tile, then the position in two bytes. 20 tiles give 20 / 8 + 3 = 5 bytes: 0 to 2
    // for the tiles, 3 and 4 for the position.
    auto key = [&](int at) {
        std::string k(n / 8 + 3, '\0');
        for (size_t i = 0; i < n; ++i)
            if (painted[i]) k[i / 8] = static_cast<char>(k[i / 8] | (1 << (i % 8)));
        k[n / 8 + 1] = static_cast<char>(at & 0xff);
        k[n / 8 + 2] = static_cast<char>(at >> 8);
        return k;
    };
    auto dfs = [&](auto&& self, int at) -> bool {
        if (left == 0) return true;
        if (++nodes > maxNodes) {
            outOfBudget = true;
            return false;
        }
        // Different orders of slides can lead to the same painted tiles and position. What can
        // follow is then the same too, so a state seen before has already failed.
        if (!seen.insert(key(at)).second) return false;
        for (SwipeDirection d : kAllSwipes) {
            std::vector<int> run;
            int end = g.Slide(at, d, &run);
            if (run.empty()) continue;
            // One painted tile anywhere in the run rules out the whole slide, since the robot
            // cannot stop partway.
            bool fresh = std::none_of(run.begin(), run.end(), [&](int t) { return painted[static_cast<size_t>(t)]; });
            if (!fresh) continue;
            for (int t : run) painted[static_cast<size_t>(t)] = true;
            left -= static_cast<int>(run.size());
            trail.push_back(d);
            if (self(self, end)) return true;
            trail.pop_back();
            left += static_cast<int>(run.size());
            for (int t : run) painted[static_cast<size_t>(t)] = false;
            if (outOfBudget) return false;
        }
        return false;
    };
    if (dfs(dfs, g.Start())) {
        if (sweep) *sweep = trail;
        return SweepSearch::Found;
    }
    return outOfBudget ? SweepSearch::Unknown : SweepSearch::None;
}

}  // namespace pb::maze
