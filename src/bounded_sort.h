// The standard library's sort, step for step, but never outside its range.
#ifndef TAVORASKEL_BOUNDED_SORT_H
#define TAVORASKEL_BOUNDED_SORT_H

#include <cstddef>
#include <iterator>
#include <utility>

// The coach ranks player types with an ordering that is no strict weak ordering (speeds
// within 0.005 of each other count as equal, so equality is not transitive). std::sort with
// such an ordering is undefined behaviour and can read past either end of the pool; yet the
// coach's picks are meant to be those of the standard library's sort. sortBounded() is the
// introsort of libstdc++ (GCC 12, bits/stl_algo.h and bits/stl_heap.h) with the very same
// comparisons, in the same order and with the same arguments, and the same moves:
// insertion sort below 17 elements; above, median-of-three partitioning with the median
// moved to the front, heap sort once the depth limit of 2 * floor(log2 n) is spent, and the
// final insertion sort of the first 16 elements followed by the unguarded insertion of the
// rest. Only every unguarded scan also stops at the ends of the whole range.
//
// Wherever std::sort stays inside the range, sortBounded() leaves the elements in exactly
// the order std::sort leaves them. Where std::sort would step outside, sortBounded() stops at
// the end instead: its order is then merely some permutation of the input. It never reads or
// writes outside [first, last), whatever `comp` answers.
template <typename RandomIt, typename Compare>
void sortBounded(RandomIt first, RandomIt last, Compare comp);

namespace bounded_sort_detail {

using Index = std::ptrdiff_t;

// libstdc++'s _S_threshold: ranges up to this length are left to the insertion sort.
constexpr Index kThreshold = 16;

// One range with its ordering; indices run over the whole range [0, size).
template <typename RandomIt, typename Compare>
class Sorter {
  public:
    using Value = typename std::iterator_traits<RandomIt>::value_type;

    Sorter(RandomIt first, Index size, Compare comp) : M_a(first), M_n(size), M_comp(comp) {}

    void sort() {
        if (M_n == 0) {
            return;
        }
        introsortLoop(0, M_n, 2 * floorLog2(M_n));
        finalInsertionSort();
    }

  private:
    static Index floorLog2(Index n) {
        Index log = 0;
        while (n > 1) {
            n >>= 1;
            ++log;
        }
        return log;
    }

    bool less(Index i, Index j) { return M_comp(M_a[i], M_a[j]); }
    void swapAt(Index i, Index j) {
        using std::swap;
        swap(M_a[i], M_a[j]);
    }

    // __introsort_loop
    void introsortLoop(Index first, Index last, Index depth_limit) {
        while (last - first > kThreshold) {
            if (depth_limit == 0) {
                heapSort(first, last);
                return;
            }
            --depth_limit;
            const Index cut = partitionPivot(first, last);
            introsortLoop(cut, last, depth_limit);
            last = cut;
        }
    }

    // __unguarded_partition_pivot and __move_median_to_first
    Index partitionPivot(Index first, Index last) {
        const Index mid = first + (last - first) / 2;
        moveMedianToFirst(first, first + 1, mid, last - 1);
        return partition(first + 1, last, first);
    }

    void moveMedianToFirst(Index result, Index a, Index b, Index c) {
        if (less(a, b)) {
            if (less(b, c)) {
                swapAt(result, b);
            } else if (less(a, c)) {
                swapAt(result, c);
            } else {
                swapAt(result, a);
            }
        } else if (less(a, c)) {
            swapAt(result, a);
        } else if (less(b, c)) {
            swapAt(result, c);
        } else {
            swapAt(result, b);
        }
    }

    // __unguarded_partition: the scans also stop at the ends of the whole range.
    Index partition(Index first, Index last, Index pivot) {
        while (true) {
            while (first < M_n && less(first, pivot)) {
                ++first;
            }
            --last;
            while (last >= 0 && less(pivot, last)) {
                --last;
            }
            if (!(first < last)) {
                return first;
            }
            swapAt(first, last);
            ++first;
        }
    }

    // __partial_sort(first, last, last): __make_heap, then __sort_heap.
    void heapSort(Index first, Index last) {
        const Index len = last - first;
        if (len >= 2) {
            for (Index parent = (len - 2) / 2;; --parent) {
                Value value = std::move(M_a[first + parent]);
                adjustHeap(first, parent, len, std::move(value));
                if (parent == 0) {
                    break;
                }
            }
        }
        while (last - first > 1) {
            --last;
            Value value = std::move(M_a[last]);
            M_a[last] = std::move(M_a[first]);
            adjustHeap(first, 0, last - first, std::move(value));
        }
    }

    // __adjust_heap over the heap [base, base + len), then __push_heap.
    void adjustHeap(Index base, Index hole, Index len, Value value) {
        const Index top = hole;
        Index child = hole;
        while (child < (len - 1) / 2) {
            child = 2 * (child + 1);
            if (less(base + child, base + (child - 1))) {
                --child;
            }
            M_a[base + hole] = std::move(M_a[base + child]);
            hole = child;
        }
        if ((len & 1) == 0 && child == (len - 2) / 2) {
            child = 2 * (child + 1);
            M_a[base + hole] = std::move(M_a[base + (child - 1)]);
            hole = child - 1;
        }
        Index parent = (hole - 1) / 2;
        while (hole > top && M_comp(M_a[base + parent], value)) {
            M_a[base + hole] = std::move(M_a[base + parent]);
            hole = parent;
            parent = (hole - 1) / 2;
        }
        M_a[base + hole] = std::move(value);
    }

    // __final_insertion_sort
    void finalInsertionSort() {
        if (M_n > kThreshold) {
            insertionSort(0, kThreshold);
            for (Index i = kThreshold; i != M_n; ++i) {
                linearInsert(i);
            }
        } else {
            insertionSort(0, M_n);
        }
    }

    // __insertion_sort
    void insertionSort(Index first, Index last) {
        for (Index i = first + 1; i < last; ++i) {
            if (less(i, first)) {
                Value value = std::move(M_a[i]);
                for (Index j = i; j > first; --j) {
                    M_a[j] = std::move(M_a[j - 1]);
                }
                M_a[first] = std::move(value);
            } else {
                linearInsert(i);
            }
        }
    }

    // __unguarded_linear_insert: the scan also stops at the front of the whole range.
    void linearInsert(Index last) {
        Value value = std::move(M_a[last]);
        Index next = last - 1;
        while (next >= 0 && M_comp(value, M_a[next])) {
            M_a[last] = std::move(M_a[next]);
            last = next;
            --next;
        }
        M_a[last] = std::move(value);
    }

    RandomIt M_a;
    Index M_n;
    Compare M_comp;
};

}  // namespace bounded_sort_detail

template <typename RandomIt, typename Compare>
void sortBounded(RandomIt first, RandomIt last, Compare comp) {
    bounded_sort_detail::Sorter<RandomIt, Compare>(first, last - first, comp).sort();
}

#endif
