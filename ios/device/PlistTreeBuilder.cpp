#include "PlistTreeBuilder.h"

#include <plist/plist.h>

PlistTreeBuilder::~PlistTreeBuilder() { plist_free(root_); }

void PlistTreeBuilder::add(void* node, const char* key) {
    if (!root_)
        root_ = node;
    else if (inDictionary())
        plist_dict_set_item(open_.back(), key, node);
    else
        plist_array_append_item(open_.back(), node);
    const plist_type type = plist_get_node_type(node);
    if (type == PLIST_ARRAY || type == PLIST_DICT)
        open_.push_back(node);
}

bool PlistTreeBuilder::inDictionary() const {
    return !open_.empty() && plist_get_node_type(open_.back()) == PLIST_DICT;
}

void* PlistTreeBuilder::take() {
    void* root = root_;
    root_ = nullptr;
    open_.clear();
    return root;
}
