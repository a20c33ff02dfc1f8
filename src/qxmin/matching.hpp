#pragma once
// Maximum-cardinality matching on a general graph (Edmonds' blossom algorithm). Bond-order
// perception places its pi bonds with it: odd rings, fused rings and long conjugated chains
// need the blossom contraction that a plain augmenting-path search on bipartite graphs lacks.

#include <vector>

namespace qxmin {

class Matching {
public:
    explicit Matching(int vertexCount);

    // Edges are undirected; a repeated edge does no harm.
    void addEdge(int a, int b);
    // Pairs a and b before the search, when both are still free and joined by an edge. The
    // caller seeds the pairs it prefers (short bonds first); the search keeps every seeded pair
    // it does not need to re-route, so the seed decides among equally large matchings.
    bool seed(int a, int b);
    // Grows the matching to maximum cardinality.
    void solve();

    [[nodiscard]] int mate(int v) const { return mate_[static_cast<std::size_t>(v)]; }
    [[nodiscard]] int size() const noexcept { return static_cast<int>(mate_.size()); }

private:
    int findAugmentingPath(int root);
    int commonBase(int a, int b);
    void markBlossomPath(int v, int base, int child);

    std::vector<std::vector<int>> adjacent_;
    std::vector<int> mate_;
    std::vector<int> parent_;
    std::vector<int> base_;
    std::vector<int> queue_;
    std::vector<char> used_;
    std::vector<char> inBlossom_;
    std::vector<char> onPath_;
};

}  // namespace qxmin
