#pragma once
// Builds the libplist tree of a property list as a reader walks it, without
// recursion: each value joins the innermost open container, a container stays
// open for the values that follow until it is closed. What was built is freed
// with the builder unless taken.
//
// It counts the keys libplist compares to file each dictionary key (see
// kMaxPlistKeyComparisons) as libplist 2.2 does it, and adds nothing once the
// count passes the bound.
#include <QtGlobal>

#include <vector>

class PlistTreeBuilder {
public:
    PlistTreeBuilder() = default;
    ~PlistTreeBuilder();
    PlistTreeBuilder(const PlistTreeBuilder&) = delete;
    PlistTreeBuilder& operator=(const PlistTreeBuilder&) = delete;

    // Adds value (a plist_t other than an array or dictionary, which the
    // builder takes over): the root when nothing was added yet, else the next
    // item of the open array, or the value of key in the open dictionary (a
    // key met before keeps its place and takes the new value, as
    // plist_dict_set_item does). False, value freed, when filing the key would
    // pass kMaxPlistKeyComparisons.
    bool add(void* value, const char* key = nullptr);
    // Adds a new empty array or dictionary the same way and opens it.
    bool open(bool dictionary, const char* key = nullptr);
    void close() { open_.pop_back(); }
    // Containers open, the root's included.
    int depth() const { return int(open_.size()); }
    bool inDictionary() const { return !open_.empty() && open_.back().dictionary; }
    // The tree; the builder is empty afterwards.
    void* take();

private:
    struct Open {
        void* node;
        bool dictionary;
        quint64 keys = 0;
        // Keys in each bucket of libplist's table, once the dictionary has one.
        std::vector<quint32> buckets = {};
    };
    bool file(Open& dictionary, const char* key);

    void* root_ = nullptr;
    std::vector<Open> open_;
    quint64 comparisons_ = 0;
};
