#pragma once
// Matchings on general graphs (Edmonds' blossom algorithm). Bond-order perception places its pi
// bonds with them: odd rings, fused rings and long conjugated chains need the blossom
// contraction that a plain augmenting-path search on bipartite graphs lacks.

#include <cstdint>
#include <vector>

namespace qxmin {

// Maximum-weight matching by the primal-dual method (blossoms with dual variables), O(n^3) in
// the worst case and close to O(n m) on the sparse graphs of molecules. Weights are integers, so
// the result is exact and the same on every platform.
class WeightedMatching {
public:
    WeightedMatching() = default;
    explicit WeightedMatching(int vertexCount);

    // Starts again with vertexCount vertices and no edges. The storage of earlier searches is
    // kept, so that a caller solving many small problems allocates only while they grow.
    void reset(int vertexCount);
    // Edges are undirected; non-positive weights and loops are ignored (such an edge never
    // raises the weight of a matching).
    void addEdge(int a, int b, std::int64_t weight);
    // Finds a matching of maximum total weight. Each unit of workLeft pays for one edge or
    // vertex visited; false when it ran out first (the mates are then a valid matching, but
    // not a maximum one).
    bool solve(long long& workLeft);

    [[nodiscard]] int mate(int v) const;
    [[nodiscard]] int size() const noexcept { return n_; }
    [[nodiscard]] std::size_t edgeCount() const noexcept { return edges_.size(); }

private:
    struct Edge {
        int a;
        int b;
        std::int64_t weight;
    };

    [[nodiscard]] int endpoint(int p) const { return p % 2 == 0 ? edges_[static_cast<std::size_t>(p / 2)].a
                                                                : edges_[static_cast<std::size_t>(p / 2)].b; }
    [[nodiscard]] std::int64_t slack(int k) const;
    void leaves(int b, std::vector<int>& out);
    [[nodiscard]] const int* neighboursBegin(int v) const { return neighbourList_.data() + neighbourStart_[static_cast<std::size_t>(v)]; }
    [[nodiscard]] const int* neighboursEnd(int v) const { return neighbourList_.data() + neighbourStart_[static_cast<std::size_t>(v) + 1]; }
    void buildNeighbours();
    void assignLabel(int w, int t, int p);
    int scanBlossom(int v, int w);
    void addBlossom(int base, int k);
    void expandBlossom(int b, bool endStage);
    void augmentBlossom(int b, int v);
    void augmentMatching(int k);

    int n_ = 0;
    std::vector<Edge> edges_;
    // Per vertex v: the far endpoints of its edges, neighbourList_[neighbourStart_[v] ..
    // neighbourStart_[v + 1]), in the order the edges were added.
    std::vector<int> neighbourStart_;
    std::vector<int> neighbourList_;
    std::vector<int> mate_;                        // per vertex: far endpoint of its matched edge
    std::vector<int> label_;                       // per vertex and blossom: 0 free, 1 S, 2 T
    std::vector<int> labelEnd_;
    std::vector<int> inBlossom_;
    std::vector<int> blossomParent_;
    std::vector<std::vector<int>> blossomChildren_;
    std::vector<int> blossomBase_;
    std::vector<std::vector<int>> blossomEnds_;
    std::vector<int> bestEdge_;
    std::vector<std::vector<int>> blossomBestEdges_;
    std::vector<char> hasBestEdges_;
    std::vector<int> unusedBlossoms_;
    int blossomEnd_ = 0;  // one past the highest blossom made in this search
    std::vector<std::int64_t> dual_;
    std::vector<char> allowEdge_;
    std::vector<int> queue_;
    std::vector<int> scratch_;
    // Working storage of single steps, kept between them: the walk of leaves(), the path of
    // scanBlossom(), and addBlossom()'s least-slack edges per blossom (-1 between calls).
    std::vector<int> leafStack_;
    std::vector<int> scanPath_;
    std::vector<int> innerLeaves_;
    std::vector<int> bestTo_;
    std::vector<int> touched_;
    long long work_ = 0;
};

// Maximum-cardinality matching without weights, for conjugated systems too large for the
// weighted search's budget.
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
