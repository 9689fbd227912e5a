#include "PlistTreeBuilder.h"

#include "PlistBounds.h"

#include <cstdlib>
#include <plist/plist.h>

namespace {

// libplist 2.2's dictionary table: 4096 buckets, a key's chosen by the low
// bits of its djb2 hash (over the key's chars as the platform signs them).
constexpr quint32 kBuckets = 4096;
// A dictionary gets its table when a key makes it hold more than this many.
constexpr quint64 kKeysWithoutTable = 250;

quint32 bucketOf(const char* key) {
    quint32 hash = 5381;
    for (const char* c = key; *c; ++c)
        hash = hash * 33 + quint32(int(*c));
    return hash % kBuckets;
}

}  // namespace

PlistTreeBuilder::~PlistTreeBuilder() { plist_free(root_); }

bool PlistTreeBuilder::add(void* value, const char* key) {
    if (!root_) {
        root_ = value;
        return true;
    }
    Open& top = open_.back();
    if (!top.dictionary) {
        plist_array_append_item(top.node, value);
        return true;
    }
    if (!file(top, key)) {
        plist_free(value);
        return false;
    }
    plist_dict_set_item(top.node, key, value);
    if (plist_dict_get_size(top.node) == top.keys) {
        // A repeated key: libplist walked the dictionary's keys and values to
        // its old value's place twice, to take it out and to put the new one in.
        comparisons_ += 4 * top.keys;
        return true;
    }
    ++top.keys;
    if (!top.buckets.empty()) {
        ++top.buckets[bucketOf(key)];
    } else if (top.keys > kKeysWithoutTable) {
        // libplist has just filed every key in its new table.
        top.buckets.assign(kBuckets, 0);
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(top.node, &it);
        for (;;) {
            char* k = nullptr;
            plist_dict_next_item(top.node, it, &k, nullptr);
            if (!k)
                break;
            ++top.buckets[bucketOf(k)];
            std::free(k);
        }
        std::free(it);
        comparisons_ += top.keys;
    }
    return true;
}

// Counts the keys libplist compares key with before it is filed: every key of
// a dictionary without a table, else those in its bucket, twice (the lookup
// and the table's insertion each walk the bucket).
bool PlistTreeBuilder::file(Open& dictionary, const char* key) {
    comparisons_ += dictionary.buckets.empty() ? dictionary.keys : 2 * quint64(dictionary.buckets[bucketOf(key)]);
    return comparisons_ <= kMaxPlistKeyComparisons;
}

bool PlistTreeBuilder::open(bool dictionary, const char* key) {
    void* container = dictionary ? plist_new_dict() : plist_new_array();
    if (!add(container, key))
        return false;
    open_.push_back({container, dictionary});
    return true;
}

void* PlistTreeBuilder::take() {
    void* root = root_;
    root_ = nullptr;
    open_.clear();
    return root;
}
