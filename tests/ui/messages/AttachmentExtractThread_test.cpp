// Copying the attachments of messages into a new folder: names, times,
// missing and failed files, files outside the database's folder, cancel.
#include "ui/messages/AttachmentExtractThread.h"

#include "TestHelpers.h"
#include "core/MsgAttachment.h"
#include "core/MsgMessage.h"
#include "tests/ios/workers/WorkerRun.h"

#include <QDirIterator>
#include <QPushButton>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The raw pointers in messages are what the thread receives. owned and ownedMessages keep those
// objects alive for the whole test.
class Extract : public ::testing::Test {
protected:
    // A message at date (seconds since 2001) with attachments named by their
    // device paths; each gets a local file under the file-relay folder unless
    // its local name is given ("" : no file, anything else: that path).
    _MsgMessage* message(qint32 date, const QList<QPair<QString, QString>>& attachments) {
        // rowid counts across every call to message, so each attachment gets a unique rowid. Files
        // made here are named "att/<rowid>" and hold "bytes of <rowid>".
        auto m = std::make_unique<_MsgMessage>();
        m->date = date;
        for (const auto& [device, local] : attachments) {
            auto a = std::make_unique<_MsgAttachment>();
            a->rowid = ++rowid;
            a->filename = device;
            a->mime_type = QStringLiteral("image/jpeg");
            // isNull tells QString() (make a file under the relay folder) from "" (a path with no
            // file behind it).
            a->localPath = local.isNull() ? relay().filePath(QStringLiteral("att/%1").arg(rowid)) : local;
            if (local.isNull())
                testutil::writeFile(a->localPath, QByteArray("bytes of ") + QByteArray::number(rowid));
            // Attachments are keyed by their rowid as text.
            m->attachments.insert(QString::number(rowid), a.get());
            owned.push_back(std::move(a));
        }
        messages << m.get();
        ownedMessages.push_back(std::move(m));
        return messages.last();
    }
    QDir relay() const { return QDir(tmp.filePath("db/file-relay")); }
    // The output folder's name contains parentheses.
    QString out() const { return tmp.filePath("out/attachments(x)"); }
    QStringList outFiles() const {
        QStringList names = QDir(out()).entryList(QDir::Files, QDir::Name);
        return names;
    }
    // Each run builds a new thread over the current messages. whileRunning gets the progress form
    // while the thread works, e.g. to click Cancel.
    workerrun::Outcome run(const std::function<void(ProgressForm&)>& whileRunning = {}) {
        return workerrun::run(
            [this](ProgressForm* f) {
                thread = std::make_unique<AttachmentExtractThread>(f, messages, out(), relay().path());
                return thread.get();
            },
            whileRunning);
    }

    QTemporaryDir tmp;
    qint64 rowid = 0;
    QList<_MsgMessage*> messages;
    std::vector<std::unique_ptr<_MsgAttachment>> owned;
    std::vector<std::unique_ptr<_MsgMessage>> ownedMessages;
    std::unique_ptr<AttachmentExtractThread> thread;
};

// Seven attachments, with rowids 1 to 7. Five are copied: the second IMG_0001.JPG becomes
// "IMG_0001(1).JPG"; "a:b?.jpg" loses ':' and '?' and becomes "ab.jpg"; ".." (rowid 4) and the
// empty name (rowid 5) become "attachment-<rowid>.jpg". The one with no file and the one outside
// the relay folder are not copied. The empty message adds nothing.
TEST_F(Extract, NamesTimesAndCounts) {
    testutil::writeFile(tmp.filePath("outside.jpg"), "not the database's");
    message(0, {{"~/Library/SMS/Attachments/aa/IMG_0001.JPG", QString()},
                {"~/Library/SMS/Attachments/bb/IMG_0001.JPG", QString()}});
    message(100, {{"~/Library/SMS/Attachments/cc/a:b?.jpg", QString()},
                  {"~/Library/SMS/Attachments/dd/..", QString()},
                  {"~/Library/SMS/Attachments/ee/", QString()},
                  {"~/Library/SMS/Attachments/ff/missing.jpg", ""},
                  {"~/Library/SMS/Attachments/gg/outside.jpg", tmp.filePath("outside.jpg")}});
    message(200, {});
    const workerrun::Outcome r = run();
    EXPECT_TRUE(r.succeeded);
    const QString folder = QFileInfo(out()).absoluteFilePath();
    EXPECT_EQ(r.boxes, QStringList{QStringLiteral("Successfully extacted 5 MMS attachment to %1.").arg(folder)});
    EXPECT_EQ(outFiles(), (QStringList{"IMG_0001(1).JPG", "IMG_0001.JPG", "ab.jpg", "attachment-4.jpg",
                                       "attachment-5.jpg"}));
    // Each copy carries its message's time.
    EXPECT_EQ(QFileInfo(QDir(out()).filePath("IMG_0001.JPG")).lastModified().toSecsSinceEpoch(), 978307200);
    EXPECT_EQ(QFileInfo(QDir(out()).filePath("ab.jpg")).lastModified().toSecsSinceEpoch(), 978307300);
    // Nothing lands beside the folder.
    EXPECT_EQ(QDir(tmp.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"attachments(x)"});
    EXPECT_TRUE(r.statuses.contains("Extracting Messages attachment now.Please wait..."));
}

// With no messages the folder is still made and the box reports 0.
TEST_F(Extract, EmptyListMakesTheFolderAndFailedCopiesAreReported) {
    workerrun::Outcome r = run();
    EXPECT_TRUE(QFileInfo(out()).isDir());
    EXPECT_EQ(r.boxes.value(0), QStringLiteral("Successfully extacted 0 MMS attachment to %1.")
                                    .arg(QFileInfo(out()).absoluteFilePath()));

    // A copy the disk refuses (a file-size limit stands in for a full disk).
    testutil::writeFile(relay().filePath("att/big.jpg"), QByteArray(100000, 'b'));
    message(0, {{"~/Library/SMS/Attachments/aa/big.jpg", relay().filePath("att/big.jpg")},
                {"~/Library/SMS/Attachments/bb/ok.jpg", QString()}});
    {
        // The 50000-byte limit makes the 100000-byte copy fail while ok.jpg still fits: 1 copied
        // and 1 reported. The limit ends with the scope, before the checks.
        const testutil::FileSizeLimit limit(50000);
        r = run();
    }
    EXPECT_EQ(r.boxes.value(0), QStringLiteral("Successfully extacted 1 MMS attachment to %1. "
                                               "1 attachments could not be copied.")
                                    .arg(QFileInfo(out()).absoluteFilePath()));
}

// 200 messages give the run work to cancel. On cancel, a folder the run made is removed whole and
// no box is shown; in a folder that already existed, only the earlier file remains.
TEST_F(Extract, CancelRemovesOnlyWhatTheRunMade) {
    for (int i = 0; i < 200; ++i)
        message(i, {{QStringLiteral("~/Library/SMS/Attachments/%1.jpg").arg(i), QString()}});
    // A folder the run made goes whole.
    workerrun::Outcome r = run([](ProgressForm& f) { f.findChild<QPushButton*>("btnCancel")->click(); });
    EXPECT_FALSE(QFileInfo::exists(out()));
    EXPECT_TRUE(r.boxes.isEmpty());
    // A folder that was there keeps what it held.
    testutil::writeFile(QDir(out()).filePath("kept.txt"), "mine");
    r = run([](ProgressForm& f) { f.findChild<QPushButton*>("btnCancel")->click(); });
    EXPECT_EQ(outFiles(), QStringList{"kept.txt"});
}

}  // namespace
