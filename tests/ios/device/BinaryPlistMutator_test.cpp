// The plist fuzz targets' mutation of binary lists by their structure: a list
// taken apart and written back is the same list, a mutation stays within the
// size libFuzzer allows and repeats for its seed, and it reaches what byte
// mutation does not, a counted object cut at the offset table's edge whose
// count's integer the table's first byte names.
#include "BinaryPlistLayout.h"
#include "HostilePlists.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed);
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed);

// libFuzzer's byte mutator, which the hooks call, outside the fuzzing engine:
// one byte changed, where and how the bytes themselves say.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) {
    if (size == 0 || maxSize == 0)
        return 0;
    size = std::min(size, maxSize);
    size_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = sum * 31 + data[i];
    data[sum % size] ^= uint8_t(1 + sum % 255);
    return size;
}

namespace {

struct RoundTripCase {
    const char* name;
    std::function<QByteArray()> bytes;
};

class LayoutRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LayoutRoundTrip, WritesBackTheSameList) {
    const QByteArray bytes = GetParam().bytes();
    BinaryPlistLayout list;
    ASSERT_TRUE(BinaryPlistLayout::decode(bytes, list));
    EXPECT_EQ(list.encode(), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LayoutRoundTrip,
    ::testing::Values(
        RoundTripCase{"stringsAndData",
                      [] {
                          return binaryPlist({{PlistContainer::Dictionary, {1, 2}, {}},
                                              {{}, {}, "a key"},
                                              {{}, {}, QByteArray(20, 'd'), true}});
                      }},
        // More than 255 objects and bytes: offsets and references of two bytes.
        RoundTripCase{"twoByteWidths", [] { return chainedBinaryPlist(300, PlistContainer::Set); }},
        RoundTripCase{"sharedOffsets",
                      [] {
                          BinaryPlistLayout list;
                          list.runs = {QByteArray("\xA2\x01\x02", 3), "\x09"};
                          list.entries = {{0, 0}, {1, 0}, {1, 0}};
                          return list.encode();
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

QByteArray mutated(const QByteArray& input, size_t maxSize, unsigned seed) {
    std::vector<uint8_t> buffer(std::max<size_t>(maxSize, size_t(input.size())));
    std::memcpy(buffer.data(), input.constData(), size_t(input.size()));
    const size_t n = LLVMFuzzerCustomMutator(buffer.data(), size_t(input.size()), maxSize, seed);
    EXPECT_LE(n, maxSize) << "seed " << seed;
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), qsizetype(n));
}

QByteArray crossed(const QByteArray& a, const QByteArray& b, size_t maxSize, unsigned seed) {
    std::vector<uint8_t> out(maxSize);
    const auto* pa = reinterpret_cast<const uint8_t*>(a.constData());
    const auto* pb = reinterpret_cast<const uint8_t*>(b.constData());
    const size_t n = LLVMFuzzerCustomCrossOver(pa, size_t(a.size()), pb, size_t(b.size()), out.data(), maxSize, seed);
    EXPECT_LE(n, maxSize) << "seed " << seed;
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(n));
}

QByteArray smallList() {
    return binaryPlist({{PlistContainer::Array, {1, 2, 3}, {}},
                        {{}, {}, "a string"},
                        {{}, {}, QByteArray(40, 'd'), true},
                        {PlistContainer::Dictionary, {1, 2}, {}}});
}

TEST(PlistMutator, StaysWithinTheSizeAndRepeatsForItsSeed) {
    const QByteArray binary = smallList();
    const QByteArray xml = nestedXmlPlist(4);
    for (unsigned seed = 1; seed <= 300; ++seed)
        for (const size_t maxSize : {size_t(binary.size()), size_t(binary.size()) + 8, size_t(4096)}) {
            ASSERT_EQ(mutated(binary, maxSize, seed), mutated(binary, maxSize, seed)) << "seed " << seed;
            ASSERT_EQ(mutated(xml, maxSize, seed), mutated(xml, maxSize, seed)) << "seed " << seed;
            ASSERT_EQ(crossed(binary, smallList(), maxSize, seed), crossed(binary, smallList(), maxSize, seed));
            ASSERT_EQ(crossed(xml, binary, maxSize, seed), crossed(xml, binary, maxSize, seed));
        }
}

// Whether the last object byte before the offset table is the marker of a
// counted object whose count follows as an integer, and the table's first
// byte an integer's marker.
bool countedAtTheEdgeCountFromTable(const QByteArray& bytes) {
    if (bytes.size() < 40 || !bytes.startsWith("bplist00"))
        return false;
    const quint64 table = qFromBigEndian<quint64>(bytes.constData() + bytes.size() - 8);
    if (table <= 8 || table >= quint64(bytes.size()) - 32)
        return false;
    const auto marker = uchar(bytes[qsizetype(table) - 1]), first = uchar(bytes[qsizetype(table)]);
    const int kind = marker >> 4;
    const bool counted = kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0xA || kind == 0xC || kind == 0xD;
    return counted && (marker & 0x0F) == 0x0F && first >> 4 == 0x1;
}

TEST(PlistMutator, MovesACountedObjectToTheTablesEdge) {
    const QByteArray list = smallList();
    ASSERT_FALSE(countedAtTheEdgeCountFromTable(list));
    int reached = 0;
    for (unsigned seed = 1; seed <= 1000; ++seed)
        reached += countedAtTheEdgeCountFromTable(mutated(list, 4096, seed)) ? 1 : 0;
    EXPECT_GT(reached, 0);
}

}  // namespace
