#include "qxmin/matching.hpp"

#include <algorithm>
#include <utility>

namespace qxmin {

namespace {
inline std::size_t at(int i) { return static_cast<std::size_t>(i); }

// A walk round a blossom's cycle of count children from the child at index i to its base (index
// 0): the even way, forwards from i - count when i is odd, backwards from i when it is even.
// trick picks the edge end that leads along the walk's direction.
struct CycleWalk {
    int j = 0;
    int step = 0;
    int trick = 0;
};
CycleWalk walkToBase(int i, int count) {
    if ((i & 1) != 0) return {i - count, 1, 0};
    return {i, -1, 1};
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Weighted matching. Vertices are 0..n-1, blossoms n..2n-1; edge k has the endpoints 2k (its
// first vertex) and 2k+1 (its second), so p ^ 1 is the other end of endpoint p. Weights are
// doubled on entry so that the dual variables and slacks stay integers through every halving.

WeightedMatching::WeightedMatching(int vertexCount) { reset(vertexCount); }

void WeightedMatching::reset(int vertexCount) {
    n_ = std::max(vertexCount, 0);
    edges_.clear();
    mate_.assign(at(n_), -1);
}

void WeightedMatching::addEdge(int a, int b, std::int64_t weight) {
    if (a == b || a < 0 || b < 0 || a >= n_ || b >= n_ || weight <= 0) return;
    edges_.push_back({a, b, 2 * weight});
}

// The adjacency in one array (counting sort of the edge ends by vertex, in edge order).
void WeightedMatching::buildNeighbours() {
    neighbourStart_.assign(at(n_) + 1, 0);
    for (const Edge& e : edges_) {
        ++neighbourStart_[at(e.a) + 1];
        ++neighbourStart_[at(e.b) + 1];
    }
    for (std::size_t v = 0; v < at(n_); ++v) neighbourStart_[v + 1] += neighbourStart_[v];
    neighbourList_.resize(2 * edges_.size());
    scratch_.assign(neighbourStart_.begin(), neighbourStart_.end() - 1);
    for (std::size_t k = 0; k < edges_.size(); ++k) {
        const Edge& e = edges_[k];
        neighbourList_[at(scratch_[at(e.a)]++)] = static_cast<int>(2 * k + 1);
        neighbourList_[at(scratch_[at(e.b)]++)] = static_cast<int>(2 * k);
    }
    scratch_.clear();
}

int WeightedMatching::mate(int v) const {
    if (v < 0 || v >= n_) return -1;
    const int p = mate_[at(v)];
    return p < 0 ? -1 : endpoint(p);
}

std::int64_t WeightedMatching::slack(int k) const {
    const Edge& e = edges_[at(k)];
    return dual_[at(e.a)] + dual_[at(e.b)] - 2 * e.weight;
}

// The vertices inside blossom b (b itself when it is a vertex), appended to out.
void WeightedMatching::leaves(int b, std::vector<int>& out) {
    if (b < n_) {
        out.push_back(b);
        return;
    }
    std::vector<int>& stack = leafStack_;
    stack.clear();
    stack.push_back(b);
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        if (x < n_) {
            out.push_back(x);
        } else {
            const auto& c = blossomChildren_[at(x)];
            for (auto it = c.rbegin(); it != c.rend(); ++it) stack.push_back(*it);
        }
    }
}

// Labels the top blossom of vertex w with t, reached through endpoint p; a T blossom passes an
// S label on to its base's mate.
void WeightedMatching::assignLabel(int w, int t, int p) {
    for (;;) {
        const int b = inBlossom_[at(w)];
        label_[at(w)] = label_[at(b)] = t;
        labelEnd_[at(w)] = labelEnd_[at(b)] = p;
        bestEdge_[at(w)] = bestEdge_[at(b)] = -1;
        if (t == 1) {
            leaves(b, queue_);
            return;
        }
        const int base = blossomBase_[at(b)];
        const int m = mate_[at(base)];
        w = endpoint(m);
        t = 1;
        p = m ^ 1;
    }
}

// Follows the alternating trees up from v and w: the base of the new blossom where the paths
// meet, or -1 when they reach two different roots (an augmenting path).
int WeightedMatching::scanBlossom(int v, int w) {
    std::vector<int>& path = scanPath_;
    path.clear();
    int base = -1;
    while (v != -1 || w != -1) {
        int b = inBlossom_[at(v)];
        if ((label_[at(b)] & 4) != 0) {
            base = blossomBase_[at(b)];
            break;
        }
        path.push_back(b);
        label_[at(b)] = 5;
        if (labelEnd_[at(b)] == -1) {
            v = -1;
        } else {
            v = endpoint(labelEnd_[at(b)]);
            b = inBlossom_[at(v)];
            v = endpoint(labelEnd_[at(b)]);
        }
        if (w != -1) std::swap(v, w);
    }
    for (const int b : path) label_[at(b)] = 1;
    work_ += static_cast<long long>(path.size());
    return base;
}

// Makes a blossom of the odd cycle closed by edge k, whose two ends lead up to base.
void WeightedMatching::addBlossom(int base, int k) {
    int v = edges_[at(k)].a, w = edges_[at(k)].b;
    const int bb = inBlossom_[at(base)];
    int bv = inBlossom_[at(v)], bw = inBlossom_[at(w)];
    const int b = unusedBlossoms_.back();
    unusedBlossoms_.pop_back();
    blossomEnd_ = std::max(blossomEnd_, b + 1);
    blossomBase_[at(b)] = base;
    blossomParent_[at(b)] = -1;
    blossomParent_[at(bb)] = b;
    std::vector<int>& path = blossomChildren_[at(b)];
    std::vector<int>& ends = blossomEnds_[at(b)];
    path.clear();
    ends.clear();
    while (bv != bb) {
        blossomParent_[at(bv)] = b;
        path.push_back(bv);
        ends.push_back(labelEnd_[at(bv)]);
        v = endpoint(labelEnd_[at(bv)]);
        bv = inBlossom_[at(v)];
    }
    path.push_back(bb);
    std::reverse(path.begin(), path.end());
    std::reverse(ends.begin(), ends.end());
    ends.push_back(2 * k);
    while (bw != bb) {
        blossomParent_[at(bw)] = b;
        path.push_back(bw);
        ends.push_back(labelEnd_[at(bw)] ^ 1);
        w = endpoint(labelEnd_[at(bw)]);
        bw = inBlossom_[at(w)];
    }
    label_[at(b)] = 1;
    labelEnd_[at(b)] = labelEnd_[at(bb)];
    dual_[at(b)] = 0;
    scratch_.clear();
    leaves(b, scratch_);
    for (const int x : scratch_) {
        if (label_[at(inBlossom_[at(x)])] == 2) queue_.push_back(x);
        inBlossom_[at(x)] = b;
    }
    work_ += static_cast<long long>(scratch_.size());

    // The least-slack edge from the new blossom to each other S blossom.
    std::vector<int>& bestTo = bestTo_;
    std::vector<int>& touched = touched_;
    touched.clear();
    work_ += n_;
    auto consider = [&](int e) {
        int i = edges_[at(e)].a, j = edges_[at(e)].b;
        if (inBlossom_[at(j)] == b) std::swap(i, j);
        const int bj = inBlossom_[at(j)];
        ++work_;
        if (bj != b && label_[at(bj)] == 1) {
            if (bestTo[at(bj)] == -1) {
                bestTo[at(bj)] = e;
                touched.push_back(bj);
            } else if (slack(e) < slack(bestTo[at(bj)])) {
                bestTo[at(bj)] = e;
            }
        }
    };
    for (const int child : path) {
        if (hasBestEdges_[at(child)] == 0) {
            std::vector<int>& inner = innerLeaves_;
            inner.clear();
            leaves(child, inner);
            for (const int x : inner) {
                for (const int* p = neighboursBegin(x); p != neighboursEnd(x); ++p) consider(*p / 2);
            }
        } else {
            for (const int e : blossomBestEdges_[at(child)]) consider(e);
        }
        blossomBestEdges_[at(child)].clear();
        hasBestEdges_[at(child)] = 0;
        bestEdge_[at(child)] = -1;
    }
    std::sort(touched.begin(), touched.end());
    std::vector<int>& best = blossomBestEdges_[at(b)];
    best.clear();
    for (const int t : touched) best.push_back(bestTo[at(t)]);
    for (const int t : touched) bestTo[at(t)] = -1;
    hasBestEdges_[at(b)] = 1;
    bestEdge_[at(b)] = -1;
    for (const int e : best) {
        if (bestEdge_[at(b)] == -1 || slack(e) < slack(bestEdge_[at(b)])) bestEdge_[at(b)] = e;
    }
}

// Dissolves blossom b: at the end of a stage (its children become top blossoms, those with a
// zero dual dissolved too), or in mid-stage when its dual reached zero as a T blossom (the
// children on the even side of the path to its entry keep T and S labels).
void WeightedMatching::expandBlossom(int b, bool endStage) {
    // The lists of b stay as they are until b is dissolved at the end (the recursion and the
    // relabelling touch other blossoms only).
    const std::vector<int>& children = blossomChildren_[at(b)];
    for (const int s : children) {
        blossomParent_[at(s)] = -1;
        if (s < n_) {
            inBlossom_[at(s)] = s;
        } else if (endStage && dual_[at(s)] == 0) {
            expandBlossom(s, endStage);
        } else {
            scratch_.clear();
            leaves(s, scratch_);
            for (const int x : scratch_) inBlossom_[at(x)] = s;
            work_ += static_cast<long long>(scratch_.size());
        }
    }
    if (!endStage && label_[at(b)] == 2) {
        const std::vector<int>& ends = blossomEnds_[at(b)];
        const int count = static_cast<int>(children.size());
        auto child = [&](int j) { return children[at(((j % count) + count) % count)]; };
        auto endAt = [&](int j) { return ends[at(((j % count) + count) % count)]; };
        const int entry = inBlossom_[at(endpoint(labelEnd_[at(b)] ^ 1))];
        auto [j, step, trick] =
            walkToBase(static_cast<int>(std::find(children.begin(), children.end(), entry) - children.begin()), count);
        int p = labelEnd_[at(b)];
        while (j != 0) {
            label_[at(endpoint(p ^ 1))] = 0;
            label_[at(endpoint(endAt(j - trick) ^ trick ^ 1))] = 0;
            assignLabel(endpoint(p ^ 1), 2, p);
            allowEdge_[at(endAt(j - trick) / 2)] = 1;
            j += step;
            p = endAt(j - trick) ^ trick;
            allowEdge_[at(p / 2)] = 1;
            j += step;
        }
        const int bv = child(j);
        label_[at(endpoint(p ^ 1))] = label_[at(bv)] = 2;
        labelEnd_[at(endpoint(p ^ 1))] = labelEnd_[at(bv)] = p;
        bestEdge_[at(bv)] = -1;
        j += step;
        while (child(j) != entry) {
            const int c = child(j);
            if (label_[at(c)] == 1) {
                j += step;
                continue;
            }
            scratch_.clear();
            leaves(c, scratch_);
            int labelled = -1;
            for (const int x : scratch_) {
                if (label_[at(x)] != 0) {
                    labelled = x;
                    break;
                }
            }
            if (labelled != -1) {
                label_[at(labelled)] = 0;
                label_[at(endpoint(mate_[at(blossomBase_[at(c)])]))] = 0;
                assignLabel(labelled, 2, labelEnd_[at(labelled)]);
            }
            j += step;
        }
    }
    label_[at(b)] = labelEnd_[at(b)] = -1;
    blossomChildren_[at(b)].clear();
    blossomEnds_[at(b)].clear();
    blossomBase_[at(b)] = -1;
    blossomBestEdges_[at(b)].clear();
    hasBestEdges_[at(b)] = 0;
    bestEdge_[at(b)] = -1;
    unusedBlossoms_.push_back(b);
}

// Swaps matched and unmatched edges on the even path inside blossom b from vertex v to the
// base, and makes v's child the new base.
void WeightedMatching::augmentBlossom(int b, int v) {
    int t = v;
    while (blossomParent_[at(t)] != b) t = blossomParent_[at(t)];
    if (t >= n_) augmentBlossom(t, v);
    std::vector<int>& children = blossomChildren_[at(b)];
    std::vector<int>& ends = blossomEnds_[at(b)];
    const int count = static_cast<int>(children.size());
    auto child = [&](int j) { return children[at(((j % count) + count) % count)]; };
    auto endAt = [&](int j) { return ends[at(((j % count) + count) % count)]; };
    const int i = static_cast<int>(std::find(children.begin(), children.end(), t) - children.begin());
    auto [j, step, trick] = walkToBase(i, count);
    while (j != 0) {
        j += step;
        t = child(j);
        const int p = endAt(j - trick) ^ trick;
        if (t >= n_) augmentBlossom(t, endpoint(p));
        j += step;
        t = child(j);
        if (t >= n_) augmentBlossom(t, endpoint(p ^ 1));
        mate_[at(endpoint(p))] = p ^ 1;
        mate_[at(endpoint(p ^ 1))] = p;
        ++work_;
    }
    std::rotate(children.begin(), children.begin() + i, children.end());
    std::rotate(ends.begin(), ends.begin() + i, ends.end());
    blossomBase_[at(b)] = blossomBase_[at(children.front())];
}

// Augments along the path through edge k joining two S trees at their roots.
void WeightedMatching::augmentMatching(int k) {
    const std::pair<int, int> sides[2] = {{edges_[at(k)].a, 2 * k + 1}, {edges_[at(k)].b, 2 * k}};
    for (auto [s, p] : sides) {
        for (;;) {
            const int bs = inBlossom_[at(s)];
            if (bs >= n_) augmentBlossom(bs, s);
            mate_[at(s)] = p;
            if (labelEnd_[at(bs)] == -1) break;
            const int t = endpoint(labelEnd_[at(bs)]);
            const int bt = inBlossom_[at(t)];
            s = endpoint(labelEnd_[at(bt)]);
            const int j = endpoint(labelEnd_[at(bt)] ^ 1);
            if (bt >= n_) augmentBlossom(bt, j);
            mate_[at(j)] = labelEnd_[at(bt)];
            p = labelEnd_[at(bt)] ^ 1;
            ++work_;
        }
    }
}

bool WeightedMatching::solve(long long& workLeft) {
    const int n = n_;
    if (n == 0 || edges_.empty()) return true;
    const std::size_t both = at(2 * n);
    std::int64_t maxWeight = 0;
    for (const Edge& e : edges_) maxWeight = std::max(maxWeight, e.weight);
    buildNeighbours();
    label_.assign(both, 0);
    labelEnd_.assign(both, -1);
    inBlossom_.resize(at(n));
    for (int v = 0; v < n; ++v) inBlossom_[at(v)] = v;
    blossomParent_.assign(both, -1);
    // The lists per blossom are emptied, not replaced, so that their storage serves again.
    if (blossomChildren_.size() < both) {
        blossomChildren_.resize(both);
        blossomEnds_.resize(both);
        blossomBestEdges_.resize(both);
    }
    for (std::size_t b = 0; b < both; ++b) {
        blossomChildren_[b].clear();
        blossomEnds_[b].clear();
        blossomBestEdges_[b].clear();
    }
    blossomBase_.assign(both, -1);
    for (int v = 0; v < n; ++v) blossomBase_[at(v)] = v;
    bestEdge_.assign(both, -1);
    hasBestEdges_.assign(both, 0);
    bestTo_.assign(both, -1);
    unusedBlossoms_.clear();
    for (int b = 2 * n - 1; b >= n; --b) unusedBlossoms_.push_back(b);
    dual_.assign(both, 0);
    for (int v = 0; v < n; ++v) dual_[at(v)] = maxWeight;
    allowEdge_.assign(edges_.size(), 0);
    blossomEnd_ = n;
    work_ = 0;
    auto outOfWork = [&] { return work_ >= workLeft; };

    // The scans over blossoms stop at blossomEnd_: beyond it no blossom has been made in this
    // search, so their entries still hold what the scans would set or skip. The work charged
    // stays that of whole scans.
    for (int stage = 0; stage < n; ++stage) {
        std::fill(label_.begin(), label_.begin() + blossomEnd_, 0);
        std::fill(bestEdge_.begin(), bestEdge_.begin() + blossomEnd_, -1);
        for (int b = n; b < blossomEnd_; ++b) {
            blossomBestEdges_[at(b)].clear();
            hasBestEdges_[at(b)] = 0;
        }
        std::fill(allowEdge_.begin(), allowEdge_.end(), 0);
        queue_.clear();
        work_ += 3LL * n + static_cast<long long>(edges_.size());
        for (int v = 0; v < n; ++v) {
            if (mate_[at(v)] == -1 && label_[at(inBlossom_[at(v)])] == 0) assignLabel(v, 1, -1);
        }
        bool augmented = false;
        for (;;) {
            while (!queue_.empty() && !augmented) {
                const int v = queue_.back();
                queue_.pop_back();
                for (const int* pv = neighboursBegin(v); pv != neighboursEnd(v); ++pv) {
                    const int p = *pv;
                    ++work_;
                    const int k = p / 2;
                    const int w = endpoint(p);
                    if (inBlossom_[at(v)] == inBlossom_[at(w)]) continue;
                    std::int64_t kslack = 0;
                    if (allowEdge_[at(k)] == 0) {
                        kslack = slack(k);
                        if (kslack <= 0) allowEdge_[at(k)] = 1;
                    }
                    if (allowEdge_[at(k)] != 0) {
                        if (label_[at(inBlossom_[at(w)])] == 0) {
                            assignLabel(w, 2, p ^ 1);
                        } else if (label_[at(inBlossom_[at(w)])] == 1) {
                            const int base = scanBlossom(v, w);
                            if (base >= 0) {
                                addBlossom(base, k);
                            } else {
                                augmentMatching(k);
                                augmented = true;
                                break;
                            }
                        } else if (label_[at(w)] == 0) {
                            label_[at(w)] = 2;
                            labelEnd_[at(w)] = p ^ 1;
                        }
                    } else if (label_[at(inBlossom_[at(w)])] == 1) {
                        const int b = inBlossom_[at(v)];
                        if (bestEdge_[at(b)] == -1 || kslack < slack(bestEdge_[at(b)])) bestEdge_[at(b)] = k;
                    } else if (label_[at(w)] == 0) {
                        if (bestEdge_[at(w)] == -1 || kslack < slack(bestEdge_[at(w)])) bestEdge_[at(w)] = k;
                    }
                }
                if (outOfWork()) {
                    workLeft -= work_;
                    return false;
                }
            }
            if (augmented) break;

            // No tight edge left to grow by: change the duals by the largest step that keeps
            // them feasible. 1: a free vertex's dual reaches zero (the matching is optimal);
            // 2: an edge from an S vertex to a free one becomes tight; 3: an edge between two S
            // blossoms; 4: a T blossom's dual reaches zero (it is expanded).
            int deltaType = 1;
            std::int64_t delta = dual_[0];
            for (int v = 1; v < n; ++v) delta = std::min(delta, dual_[at(v)]);
            int deltaEdge = -1, deltaBlossom = -1;
            for (int v = 0; v < n; ++v) {
                if (label_[at(inBlossom_[at(v)])] == 0 && bestEdge_[at(v)] != -1) {
                    const std::int64_t d = slack(bestEdge_[at(v)]);
                    if (d < delta) {
                        delta = d;
                        deltaType = 2;
                        deltaEdge = bestEdge_[at(v)];
                    }
                }
            }
            for (int b = 0; b < blossomEnd_; ++b) {
                if (blossomParent_[at(b)] == -1 && label_[at(b)] == 1 && bestEdge_[at(b)] != -1) {
                    const std::int64_t d = slack(bestEdge_[at(b)]) / 2;
                    if (d < delta) {
                        delta = d;
                        deltaType = 3;
                        deltaEdge = bestEdge_[at(b)];
                    }
                }
            }
            for (int b = n; b < blossomEnd_; ++b) {
                if (blossomBase_[at(b)] >= 0 && blossomParent_[at(b)] == -1 && label_[at(b)] == 2 &&
                    dual_[at(b)] < delta) {
                    delta = dual_[at(b)];
                    deltaType = 4;
                    deltaBlossom = b;
                }
            }
            delta = std::max<std::int64_t>(delta, 0);
            for (int v = 0; v < n; ++v) {
                const int l = label_[at(inBlossom_[at(v)])];
                if (l == 1) {
                    dual_[at(v)] -= delta;
                } else if (l == 2) {
                    dual_[at(v)] += delta;
                }
            }
            for (int b = n; b < blossomEnd_; ++b) {
                if (blossomBase_[at(b)] >= 0 && blossomParent_[at(b)] == -1) {
                    if (label_[at(b)] == 1) {
                        dual_[at(b)] += delta;
                    } else if (label_[at(b)] == 2) {
                        dual_[at(b)] -= delta;
                    }
                }
            }
            work_ += 5LL * n;
            if (outOfWork()) {
                workLeft -= work_;
                return false;
            }
            if (deltaType == 1) break;
            if (deltaType == 2) {
                allowEdge_[at(deltaEdge)] = 1;
                int i = edges_[at(deltaEdge)].a;
                if (label_[at(inBlossom_[at(i)])] == 0) i = edges_[at(deltaEdge)].b;
                queue_.push_back(i);
            } else if (deltaType == 3) {
                allowEdge_[at(deltaEdge)] = 1;
                queue_.push_back(edges_[at(deltaEdge)].a);
            } else {
                expandBlossom(deltaBlossom, false);
            }
        }
        if (!augmented) break;
        for (int b = n; b < blossomEnd_; ++b) {
            if (blossomParent_[at(b)] == -1 && blossomBase_[at(b)] >= 0 && label_[at(b)] == 1 && dual_[at(b)] == 0) {
                expandBlossom(b, true);
            }
        }
    }
    workLeft -= work_;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cardinality matching.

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
