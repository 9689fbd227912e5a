#pragma once
// The heap a benchmark's process holds, counted by every malloc, realloc,
// calloc, aligned allocation and free of the process (HeapPeak.cpp stands in
// front of glibc's) while a Counting lives: what a piece of work holds at its
// most, whatever glibc keeps cached or gives back to the system. Work that is
// timed runs without one, as counting slows every allocation.
#include <QtGlobal>

namespace heappeak {

// Counts from its making to its end; what it counted is read before it ends.
class Counting {
public:
    Counting();
    ~Counting();
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
    // Bytes held now, and at the most, above what was held at its making.
    qint64 held() const;
    qint64 peak() const;
};

}  // namespace heappeak
