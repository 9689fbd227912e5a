#pragma once
// Builds the libplist tree of a property list as a reader walks it, without
// recursion: each value joins the innermost open container, a container stays
// open for the values that follow until it is closed. What was built is freed
// with the builder unless taken.
#include <vector>

class PlistTreeBuilder {
public:
    PlistTreeBuilder() = default;
    ~PlistTreeBuilder();
    PlistTreeBuilder(const PlistTreeBuilder&) = delete;
    PlistTreeBuilder& operator=(const PlistTreeBuilder&) = delete;

    // Adds node (a plist_t the builder takes over): the root when nothing was
    // added yet, else the next item of the open array, or the value of key in
    // the open dictionary (a key met before keeps its place and takes the new
    // value, as plist_dict_set_item does). An array or dictionary is opened.
    void add(void* node, const char* key = nullptr);
    void close() { open_.pop_back(); }
    // Containers open, the root's included.
    int depth() const { return int(open_.size()); }
    bool inDictionary() const;
    // The tree; the builder is empty afterwards.
    void* take();

private:
    void* root_ = nullptr;
    std::vector<void*> open_;
};
