// Each iPhone loader run as the pages run it, against a slow device: Cancel
// while the device answers one step of the run (a connection, a pairing
// check, a session start, a value write, a service start) lets that step end
// and asks the device nothing more; meanwhile the dialog that comes back
// says that it waits for the iPhone, with Cancel disabled. The thumbnail
// loader, which runs without a dialog, stops the same way.
#include "CancelAtStep.h"
#include "SyncFixture.h"
#include "ios/device/ServiceAbort.h"
#include "ios/workers/IOSLoadBookmarksThread.h"
#include "ios/workers/IOSLoadCalendarsThread.h"
#include "ios/workers/IOSLoadContactsThread.h"
#include "ios/workers/IOSLoadFileRelayThread.h"
#include "ios/workers/IOSLoadNotesThread.h"
#include "ios/workers/IOSLoadPhotosThread.h"
#include "ios/workers/IOSLoadThumbnailsThread.h"
#include "gui/Prompts.h"
#include "localdb/IOSContactCombineRule.h"
#include "localdb/LocalBookmarkDb.h"
#include "localdb/LocalCalendarsDb.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalNotesDb.h"
#include "tests/gui/MessageBoxRecorder.h"

#include <functional>
#include <memory>

namespace {

const QString kWaitStatus = QStringLiteral("Waiting for the iPhone to finish its current step...");

// One loader: the step held (by its name's start and its number among
// those) and the worker for a dialog, with what it writes to in dir.
struct LoaderCase {
    const char* name;
    const char* step;
    int nth;
    std::function<std::unique_ptr<QThread>(IOSDevice* device, const QString& dir, ProgressForm* form)> make;
};

template <class Store>
std::unique_ptr<Store> newStore(const QString& file) {
    return std::make_unique<Store>(file);
}

template <>
std::unique_ptr<LocalContactsDb> newStore(const QString& file) {
    return std::make_unique<LocalContactsDb>(file, QSharedPointer<AbsContactCombineRule>(new IOSContactCombineRule));
}

// A sync loader with the cache store it fills, which it outlives.
template <class Store>
struct CacheStore {
    explicit CacheStore(const QString& file) : ownStore(newStore<Store>(file)) {}
    std::unique_ptr<Store> ownStore;
};

template <class Thread, class Store>
struct SyncLoad final : CacheStore<Store>, Thread {
    SyncLoad(IOSDevice* device, const QString& file, ProgressForm* form)
        : CacheStore<Store>(file), Thread(device, this->ownStore.get(), form) {}
};

template <class Thread, class Store>
LoaderCase syncLoader(const char* name, const char* step, int nth) {
    return {name, step, nth, [](IOSDevice* device, const QString& dir, ProgressForm* form) -> std::unique_ptr<QThread> {
                return std::make_unique<SyncLoad<Thread, Store>>(device, dir + QStringLiteral("/cache.db"), form);
            }};
}

LoaderCase photoLoader(const char* name, int kind, const char* step, int nth) {
    return {name, step, nth, [kind](IOSDevice* device, const QString&, ProgressForm* form) {
                return std::make_unique<IOSLoadPhotosThread>(kind, device, form);
            }};
}

class CancelDuringStep : public SyncFixture, public ::testing::WithParamInterface<LoaderCase> {};

TEST_P(CancelDuringStep, EndsTheStepAndAsksTheDeviceNothingMore) {
    const LoaderCase& c = GetParam();
    MessageBoxRecorder boxes;
    ProgressForm form(QStringLiteral("Reading the iPhone..."));
    const std::unique_ptr<QThread> worker = c.make(&device, tmp.path(), &form);
    CancelAtStep cancel(*backend, kUdid, QLatin1String(c.step), c.nth);
    cancel.watch(form);
    EXPECT_FALSE(runUnderDialog(form, *worker));
    EXPECT_TRUE(cancel.held());
    EXPECT_TRUE(cancel.onlyTheStepEnded()) << cancel.stepsAfter().join(u' ').toStdString();
    EXPECT_EQ(cancel.statusShownAgain, kWaitStatus);
    EXPECT_FALSE(cancel.cancelEnabledShownAgain);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, CancelDuringStep,
    ::testing::Values(syncLoader<IOSLoadContactsThread, LocalContactsDb>("contacts", "setValue", 1),
                      syncLoader<IOSLoadCalendarsThread, LocalCalendarsDb>("calendars", "connect", 2),
                      syncLoader<IOSLoadBookmarksThread, LocalBookmarkDb>("bookmarks", "startService", 1),
                      syncLoader<IOSLoadNotesThread, LocalNotesDb>("notes", "isPaired", 1),
                      photoLoader("photos", IOSLoadPhotosThread::kPictures, "startSession", 1),
                      photoLoader("videos", 16, "connect", 1),
                      LoaderCase{"fileRelay", "validatePairing", 1,
                                 [](IOSDevice* device, const QString&, ProgressForm* form) {
                                     return std::make_unique<IOSLoadFileRelayThread>(device, form);
                                 }}),
    [](const auto& i) { return std::string(i.param.name); });

// The photos page stops its thumbnail loader while the device answers the
// loader's session start: the page waits for that step alone.
class StopDuringStep : public SyncFixture {};

TEST_F(StopDuringStep, ThumbnailsAskTheDeviceNothingMore) {
    _Photo photo;
    photo.path = QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG");
    IOSLoadThumbnailsThread thumbnails(&device);
    thumbnails.setQueue({photo});
    std::atomic<qsizetype> heldAt{-1};
    FakeDeviceScript script;
    script.beforeStep = [&](const QString& step) {
        if (step != QLatin1String("startSession") || heldAt >= 0)
            return;
        heldAt = backend->calls(kUdid).size();
        testutil::waitUntil([] { return ServiceAbort::requested(); });
    };
    backend->setScript(kUdid, script);
    thumbnails.start();
    ASSERT_TRUE(testutil::waitUntil([&] { return heldAt >= 0; }));
    thumbnails.stop();
    EXPECT_EQ(backend->calls(kUdid).mid(heldAt), (QStringList{"stopSession", "disconnect"}));
}

}  // namespace
