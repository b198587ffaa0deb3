#include "bounded_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Integers in ascending order, counting the comparisons made.
struct CountingLess {
    long* count;
    bool operator()(int a, int b) const {
        ++*count;
        return a < b;
    }
};

// M. D. McIlroy, "A killer adversary for quicksort" (1999): keys decided lazily, during
// std::sort's own comparisons, always against its pivot; the keys it settles on make that
// sort as slow as it can be.
std::vector<int> quicksortKiller(int n) {
    const int gas = n;
    std::vector<int> key(n, gas);
    int solid = 0;
    int candidate = -1;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        if (key[x] == gas && key[y] == gas) {
            key[x == candidate ? x : y] = solid++;
        }
        if (key[x] == gas) {
            candidate = x;
        } else if (key[y] == gas) {
            candidate = y;
        }
        return key[x] < key[y];
    });
    return key;
}

TEST(BoundedSort, SameOrderAndComparisonsAsStdSortForStrictWeakOrderings) {
    // Lengths around the insertion-sort threshold and the depth limit, with many equal
    // keys, so that every path of the introsort is taken.
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 15, 16, 17, 18, 33, 100, 1000}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::pair<int, int>> a(n);
            for (int i = 0; i < n; ++i) {
                a[i] = {static_cast<int>(rng() % 7), i};  // key, then where it came from
            }
            auto by_key = [](const std::pair<int, int>& x, const std::pair<int, int>& y) {
                return x.first < y.first;
            };
            auto b = a;
            std::sort(a.begin(), a.end(), by_key);
            sortBounded(b.begin(), b.end(), by_key);
            ASSERT_EQ(a, b) << "length " << n;
        }
    }
    // McIlroy's adversary makes std::sort's partitions as bad as they can be, so that the
    // depth limit is reached and the heap sort runs; the input it leaves is sorted again by
    // both, counting the comparisons, to show the same steps and not only the same result.
    const std::vector<int> keys = quicksortKiller(3000);
    std::vector<int> a = keys;
    std::vector<int> b = keys;
    long std_count = 0;
    long our_count = 0;
    std::sort(a.begin(), a.end(), CountingLess{&std_count});
    sortBounded(b.begin(), b.end(), CountingLess{&our_count});
    EXPECT_EQ(a, b);
    EXPECT_EQ(our_count, std_count);
    EXPECT_GT(std_count, 3000L * 30);  // far beyond n log n: the partitions degenerated
}

TEST(BoundedSort, StaysInsideTheRangeWhateverTheOrderingSays) {
    // "Always less" and "less by a coin toss" break every guarantee that std::sort's
    // unguarded scans rely on; the sort must still end with a permutation of its input.
    std::mt19937 rng(11);
    for (int n : {2, 5, 16, 17, 40, 300}) {
        std::vector<int> a(n);
        std::iota(a.begin(), a.end(), 0);
        sortBounded(a.begin(), a.end(), [](int, int) { return true; });
        sortBounded(a.begin(), a.end(), [&rng](int, int) { return rng() % 2 == 0; });
        std::vector<int> sorted = a;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> expected(n);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(sorted, expected) << "length " << n;
    }
}

}  // namespace
