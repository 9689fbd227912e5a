// The program's reader of property lists from outside (readPlist), beside
// libplist's own parse of the same bytes in the same run, on the largest
// real lists it reads: a backup's Manifest.plist of a device with 300 apps
// (11.8 MB binary, 17.0 MB XML) and the contacts sync's replies (5k contacts
// in 120 messages of 250 records, 1.8 MB binary, 9.9 MB XML), written by
// libplist. Counters per read of all of a list's bytes: ours_ms, libplist_ms,
// ratio = ours / libplist, and for XML qxml_ms, QXmlStreamReader alone
// reading the tokens. Then every list made to break a reader (hostileCases),
// the same forms and lists within the bounds grown to near the largest device
// message (64 MiB).
// Goals: ratio at most 1; every hostile list ends well under a second.
// Measured (clang -O2, one run): manifest binary 3.3 ms vs 2.1 (1.6), XML
// 360 vs 69 (5.2); sync binary 200 vs 50 (4.0), XML 750 vs 261 (2.9). Not
// met: QXmlStreamReader alone reads the XML lists' tokens in about as long
// as the whole read takes (it gathers text a character at a time), and
// plist_dict_set_item, libplist's only way to put a key into a dictionary,
// compares it with every key before it up to 250 (libplist's own parser
// links nodes directly): in the binary sync replies that alone costs about
// as much as libplist's whole parse. Hostile lists: every refusal within
// 0.17 s (the slowest, 2000 shared dictionaries of 250 keys, ends at the
// bound on key comparisons); grown to 64 MiB, 0.1 s (decoding the text as
// UTF-8), but for 64MiB/xmlValues, 0.8 s to the value bound, and the
// largest list within the bounds, 64MiB/xmlData, 1.3 s, mostly
// QXmlStreamReader's.
#include "CFType.h"
#include "ContactSyncRecords.h"
#include "FakeDeviceLink.h"
#include "HostilePlists.h"
#include "ManifestPlist.h"
#include "PlistReader.h"
#include "mobiledevice_socket.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

namespace {

using fakedevicelink::str;

// The device's "SDMessageProcessChanges" messages of the contacts.
QList<CFType> contactSyncReplies() {
    const QList<CFType> batches = contactSyncBatches();
    QList<CFType> out;
    for (qsizetype i = 0; i < batches.size(); ++i)
        out << fakedevicelink::message({str(QStringLiteral("SDMessageProcessChanges")),
                                        str(QStringLiteral("com.apple.Contacts")), batches[i],
                                        CFType::fromBool(i + 1 < batches.size())});
    return out;
}

enum RealList { Manifest, SyncReplies };

QList<QByteArray> written(RealList list, int format) {
    const QList<CFType> lists = list == Manifest ? QList<CFType>{manifestOf(300)} : contactSyncReplies();
    QList<QByteArray> out;
    for (const CFType& l : lists)
        out << l.toPlistData(format);
    return out;
}

// Nanoseconds to read every list with read, the trees freed untimed.
qint64 readAll(const QList<QByteArray>& lists, void* (*read)(const QByteArray&)) {
    qint64 ns = 0;
    for (const QByteArray& bytes : lists) {
        QElapsedTimer timer;
        timer.start();
        void* tree = read(bytes);
        ns += timer.nsecsElapsed();
        if (!tree)
            return -1;
        plist_free(tree);
    }
    return ns;
}

void* ours(const QByteArray& bytes) { return readPlist(bytes).tree; }

// Nanoseconds for QXmlStreamReader alone to read every list's tokens, from
// the bytes decoded as the reader decodes them: the part of an XML read that
// no change of the reader can take away.
qint64 tokenizeAll(const QList<QByteArray>& lists) {
    qint64 ns = 0;
    for (const QByteArray& bytes : lists) {
        QElapsedTimer timer;
        timer.start();
        QXmlStreamReader xml(QStringDecoder(QStringDecoder::Utf8).decode(bytes));
        while (!xml.atEnd())
            xml.readNext();
        ns += timer.nsecsElapsed();
    }
    return ns;
}

void* libplists(const QByteArray& bytes) {
    plist_t tree = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &tree);
    return tree;
}

// Args: the list (RealList), its format (CFType::PlistFormat).
void BM_ReadRealList(benchmark::State& state) {
    const QList<QByteArray> lists = written(RealList(state.range(0)), int(state.range(1)));
    qint64 bytes = 0;
    for (const QByteArray& l : lists)
        bytes += l.size();
    qint64 oursNs = 0, theirsNs = 0;
    for (auto _ : state) {
        // Each reader goes first every other time, so that neither always meets warm caches.
        const bool oursFirst = state.iterations() % 2 == 0;
        const qint64 a = readAll(lists, oursFirst ? ours : libplists);
        const qint64 b = readAll(lists, oursFirst ? libplists : ours);
        if (a < 0 || b < 0) {
            state.SkipWithError("a list did not read");
            return;
        }
        const qint64 o = oursFirst ? a : b;
        oursNs += o;
        theirsNs += oursFirst ? b : a;
        state.SetIterationTime(double(o) / 1e9);
    }
    const auto n = double(state.iterations());
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["ours_ms"] = double(oursNs) / 1e6 / n;
    state.counters["libplist_ms"] = double(theirsNs) / 1e6 / n;
    state.counters["ratio"] = double(oursNs) / double(theirsNs);
    if (state.range(1) == CFType::XmlFormat)
        state.counters["qxml_ms"] = double(tokenizeAll(lists)) / 1e6;
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ReadRealList)
    ->ArgNames({"list", "format"})
    ->Args({Manifest, CFType::BinaryFormat})
    ->Args({Manifest, CFType::XmlFormat})
    ->Args({SyncReplies, CFType::BinaryFormat})
    ->Args({SyncReplies, CFType::XmlFormat})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void readHostile(benchmark::State& state, const HostileCase& c) {
    const QByteArray bytes = c.bytes();
    for (auto _ : state) {
        const PlistRead read = readPlist(bytes);
        state.PauseTiming();
        const bool expected = read.refused == c.refused && (read.tree != nullptr) == c.isList;
        plist_free(read.tree);
        state.ResumeTiming();
        if (!expected) {
            state.SkipWithError("the list did not end as expected");
            return;
        }
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

const bool kHostileRegistered = [] {
    for (const HostileCase& c : hostileCases())
        benchmark::RegisterBenchmark((std::string("BM_ReadHostile/") + c.name).c_str(), readHostile, c)
            ->Unit(benchmark::kMillisecond);
    for (const HostileCase& c : hostileCasesNear(kMaxFrameBytes))
        benchmark::RegisterBenchmark((std::string("BM_ReadHostile/64MiB/") + c.name).c_str(), readHostile, c)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
