// The plist fuzz targets' mutation of binary property lists by their
// structure (BinaryPlistMutator.h), written back within the size libFuzzer
// allows. Other inputs, and a fifth of binary ones, go to libFuzzer's byte
// mutator, which finds what no structure holds.
#include "BinaryPlistMutator.h"

#include <cstring>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr unsigned kBytesOnlyOneIn = 5;

size_t written(const QByteArray& list, uint8_t* out, size_t maxSize) {
    if (size_t(list.size()) > maxSize)
        return 0;
    std::memcpy(out, list.constData(), size_t(list.size()));
    return size_t(list.size());
}

QByteArrayView view(const uint8_t* data, size_t size) {
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    BinaryPlistMutator mutator(seed, LLVMFuzzerMutate);
    BinaryPlistLayout list;
    if (mutator.random()() % kBytesOnlyOneIn != 0 && BinaryPlistLayout::decode(view(data, size), list)) {
        mutator.mutate(list);
        if (const size_t n = written(list.encode(), data, maxSize))
            return n;
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

// Objects of one list joined to the other. Other inputs go to libFuzzer's
// own mutations, whose crossover takes its second input from the corpus.
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed) {
    BinaryPlistMutator mutator(seed, LLVMFuzzerMutate);
    BinaryPlistLayout first, second;
    if (BinaryPlistLayout::decode(view(data1, size1), first) && BinaryPlistLayout::decode(view(data2, size2), second)) {
        mutator.crossOver(first, second);
        return written(first.encode(), out, maxOutSize);
    }
    const size_t size = std::min(size1, maxOutSize);
    std::memcpy(out, data1, size);
    return LLVMFuzzerMutate(out, size, maxOutSize);
}
