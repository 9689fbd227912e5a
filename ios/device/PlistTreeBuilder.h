#pragma once
// Builds a tree as a reader walks a list, without recursion: each value joins
// the innermost open container, under its key in a dictionary. A container
// whose number of values the reader knows is made when opened, with room for
// them, and takes each as it comes; any other gathers what follows it until
// it is closed, and is made then, with room for just what it holds. What was
// built is freed with the builder unless taken. Every call may throw
// std::bad_alloc.
#include "PlistValue.h"

#include <vector>

class PlistTreeBuilder {
public:
    // Adds value: the root when nothing was added yet, else the next item of
    // the open array, or the value of key in the open dictionary (the value
    // of an equal key met before stands in that key's place).
    void add(PlistRef value, PlistRef key = {});
    // Opens an array or dictionary that will be added the same way, holding
    // values items or entries when the reader knows how many (else -1).
    void open(PlistKind container, PlistRef key = {}, qsizetype values = -1);
    void close();
    // Containers open.
    int depth() const { return int(open_.size()); }
    bool inDictionary() const { return !open_.empty() && open_.back().kind == PlistKind::Dictionary; }
    // The tree; the builder is empty afterwards.
    PlistRef take();

private:
    struct Open {
        PlistKind kind;
        size_t first;    // its first value in pending_, when it gathers them
        PlistRef key;
        PlistRef made;   // the container, when made at once
    };
    // The values of the open containers, in order; a dictionary's as key and value.
    std::vector<PlistRef> pending_;
    std::vector<Open> open_;
    PlistRef root_;
};
