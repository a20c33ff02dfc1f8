#include "qxmin/matching.hpp"

#include <algorithm>

namespace qxmin {

namespace {
inline std::size_t at(int i) { return static_cast<std::size_t>(i); }
}  // namespace

Matching::Matching(int vertexCount)
    : adjacent_(at(vertexCount)),
      mate_(at(vertexCount), -1),
      parent_(at(vertexCount), -1),
      base_(at(vertexCount), 0),
      used_(at(vertexCount), 0),
      inBlossom_(at(vertexCount), 0),
      onPath_(at(vertexCount), 0) {
    queue_.reserve(at(vertexCount));
}

void Matching::addEdge(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= size() || b >= size()) return;
    adjacent_[at(a)].push_back(b);
    adjacent_[at(b)].push_back(a);
}

bool Matching::seed(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= size() || b >= size()) return false;
    if (mate_[at(a)] != -1 || mate_[at(b)] != -1) return false;
    mate_[at(a)] = b;
    mate_[at(b)] = a;
    return true;
}

// The base of the innermost blossom holding both a and b on their alternating tree paths.
int Matching::commonBase(int a, int b) {
    std::fill(onPath_.begin(), onPath_.end(), 0);
    for (;;) {
        a = base_[at(a)];
        onPath_[at(a)] = 1;
        if (mate_[at(a)] == -1) break;
        a = parent_[at(mate_[at(a)])];
    }
    for (;;) {
        b = base_[at(b)];
        if (onPath_[at(b)] != 0) return b;
        b = parent_[at(mate_[at(b)])];
    }
}

void Matching::markBlossomPath(int v, int base, int child) {
    while (base_[at(v)] != base) {
        inBlossom_[at(base_[at(v)])] = 1;
        inBlossom_[at(base_[at(mate_[at(v)])])] = 1;
        parent_[at(v)] = child;
        child = mate_[at(v)];
        v = parent_[at(mate_[at(v)])];
    }
}

// Breadth-first search for an augmenting path from the free vertex root; returns its free end
// or -1. Odd cycles met on the way are contracted into their base.
int Matching::findAugmentingPath(int root) {
    std::fill(used_.begin(), used_.end(), 0);
    std::fill(parent_.begin(), parent_.end(), -1);
    for (int i = 0; i < size(); ++i) base_[at(i)] = i;
    queue_.clear();
    used_[at(root)] = 1;
    queue_.push_back(root);
    for (std::size_t head = 0; head < queue_.size(); ++head) {
        const int v = queue_[head];
        for (const int to : adjacent_[at(v)]) {
            if (base_[at(v)] == base_[at(to)] || mate_[at(v)] == to) continue;
            if (to == root || (mate_[at(to)] != -1 && parent_[at(mate_[at(to)])] != -1)) {
                const int base = commonBase(v, to);
                std::fill(inBlossom_.begin(), inBlossom_.end(), 0);
                markBlossomPath(v, base, to);
                markBlossomPath(to, base, v);
                for (int i = 0; i < size(); ++i) {
                    if (inBlossom_[at(base_[at(i)])] != 0) {
                        base_[at(i)] = base;
                        if (used_[at(i)] == 0) {
                            used_[at(i)] = 1;
                            queue_.push_back(i);
                        }
                    }
                }
            } else if (parent_[at(to)] == -1) {
                parent_[at(to)] = v;
                if (mate_[at(to)] == -1) return to;
                const int next = mate_[at(to)];
                used_[at(next)] = 1;
                queue_.push_back(next);
            }
        }
    }
    return -1;
}

void Matching::solve() {
    for (int v = 0; v < size(); ++v) {
        if (mate_[at(v)] != -1 || adjacent_[at(v)].empty()) continue;
        int end = findAugmentingPath(v);
        while (end != -1) {
            const int previous = parent_[at(end)];
            const int further = mate_[at(previous)];
            mate_[at(end)] = previous;
            mate_[at(previous)] = end;
            end = further;
        }
    }
}

}  // namespace qxmin
