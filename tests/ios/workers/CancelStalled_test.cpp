// Each device worker run as the pages run it, against a device service that
// stops answering, then Cancel: the event loop turned during the stall, the
// worker ended while the device still stalled, and nothing it began stays.
#include "FakeFileRelayService.h"
#include "FakeStall.h"
#include "SyncFixture.h"
#include "core/Note.h"
#include "ios/workers/IOSLoadFileRelayThread.h"
#include "ios/workers/IOSLoadNotesThread.h"
#include "ios/workers/IOSRestoreNotesThread.h"
#include "localdb/LocalNotesDb.h"
#include "tests/shell/StallCancel.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace syncfixture;

namespace {

// The device's stall ends because the worker closed its connection, not
// because the stall's ceiling passed.
void expectCancelledDuringStall(const stallcancel::Outcome& out, const FakeStall& stall) {
    EXPECT_TRUE(out.cancelPressed);
    EXPECT_GE(out.ticksWhileStalled, 5);
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(out.boxes.isEmpty()) << out.boxes.join(QLatin1Char('\n')).toStdString();
    const QDeadlineTimer ceiling(60000);
    while (stall.state() == FakeStall::Stalling && !ceiling.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(stall.state(), FakeStall::ClientLeft);
}

_Note note(int i) {
    _Note n;
    n.title = QStringLiteral("Note %1").arg(i);
    n.content = QStringLiteral("body");
    n.created = n.modified = QDateTime(QDate(2013, 1, 1), QTime(8, 0).addSecs(i), Qt::UTC);
    return n;
}

class CancelStalled : public SyncFixture {
protected:
    // A sync device with two batches of notes that stalls at stallAt.
    void stallSyncAt(const QString& stallAt) {
        FakeSyncScript s;
        s.batches = {batch({{QStringLiteral("n1"), record(QStringLiteral("com.apple.notes.Note"),
                                                          {{"subject", str(QStringLiteral("first"))}})}}),
                     batch({{QStringLiteral("n2"), record(QStringLiteral("com.apple.notes.Note"),
                                                          {{"subject", str(QStringLiteral("second"))}})}})};
        s.stallAt = stallAt;
        sync->setScript(s);
        sync->stall.armed = true;
    }
    bool syncStalled() const { return sync->stall.state() == FakeStall::Stalling; }
};

TEST_F(CancelStalled, FileRelayThatNeverAcknowledgesTheRequest) {
    auto relay = std::make_shared<FakeFileRelayDevice>();
    relay->stall.armed = true;
    backend->addService(QString::fromLatin1(FakeFileRelayService::kName),
                        [relay](const QString&) { return std::make_unique<FakeFileRelayService>(relay); });
    const QDir cacheDir = device.cacheDir();
    QDir(cacheDir.absoluteFilePath(QStringLiteral("file-relay"))).removeRecursively();
    ProgressForm form({});
    IOSLoadFileRelayThread worker(&device, &form);
    const stallcancel::Outcome out =
        stallcancel::cancelWhenStalled(form, worker, [&] { return relay->stall.state() == FakeStall::Stalling; });
    expectCancelledDuringStall(out, relay->stall);
    EXPECT_FALSE(QFileInfo::exists(cacheDir.absoluteFilePath(QStringLiteral("file-relay"))));
}

// The loader stalls before the first batch or between two; the cache keeps
// what it held.
TEST_F(CancelStalled, SyncLoaderLeavesTheCacheAsItWas) {
    for (const char* stallAt : {"SDMessageGetAllRecordsFromDevice", "SDMessageAcknowledgeChangesFromDevice"}) {
        SCOPED_TRACE(stallAt);
        LocalNotesDb db(cache(QStringLiteral("notes-%1.db").arg(QLatin1String(stallAt))));
        db.saveNote(note(1));
        stallSyncAt(QLatin1String(stallAt));
        ProgressForm form({});
        IOSLoadNotesThread worker(&device, &db, &form);
        const stallcancel::Outcome out = stallcancel::cancelWhenStalled(form, worker, [&] { return syncStalled(); });
        expectCancelledDuringStall(out, sync->stall);
        EXPECT_EQ(db.count(), 1);
    }
}

// The device takes its time to finish the session: Cancel rolls the cache's
// transaction back.
TEST_F(CancelStalled, SyncRestoreWaitingForTheSessionsFinish) {
    LocalNotesDb db(cache(QStringLiteral("notes.db")));
    db.saveNote(note(1));
    stallSyncAt(QStringLiteral("SDMessageFinishSessionOnDevice"));
    ProgressForm form({});
    IOSRestoreNotesThread worker(&device, &db, {note(2), note(3)}, &form);
    const stallcancel::Outcome out = stallcancel::cancelWhenStalled(form, worker, [&] { return syncStalled(); });
    expectCancelledDuringStall(out, sync->stall);
    EXPECT_EQ(db.count(), 1);
}

}  // namespace
