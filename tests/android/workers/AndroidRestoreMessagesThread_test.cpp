// The messages restore against the simulated app's "mms2" restore side: the
// default-app exchange, batches, what reaches the phone of each attachment,
// and what the phone's cache records, also when the phone fails.
#include "android/workers/AndroidRestoreMessagesThread.h"

#include "LoaderHarness.h"
#include "SimMessages.h"
#include "TestHelpers.h"

#include "core/MsgMessage.h"
#include "export/ExportMessagesDb.h"
#include "tests/ios/messages/MsgFixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTranslator>

using loadertest::Outcome;
using loadertest::Step;

namespace {

// The default address of message(): every message built without a `who` goes into the one chat
// with this handle.
const QString kAnna = QStringLiteral("+15551234567");
// The last line lines() reads on "mms2"; a run with nothing to send ends with this line alone.
const QString kBye = QStringLiteral("$bye:");

// Fills a width-by-height image with one colour and encodes it in the given format, where a
// quality of -1 leaves Qt's default. A failed save fails the test through EXPECT_TRUE but still
// returns whatever bytes were written.
QByteArray encoded(int width, int height, const char* format, int quality = -1) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return bytes;
}

// 1x1 GIF: Qt reads GIF but neither as JPEG nor as PNG.
const QByteArray kGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// Builds source messages with msgfixture::Builder and runs AndroidRestoreMessagesThread on the
// simulated device. It then reads back what the phone received and what the device's cache
// recorded.
class MessagesRestore : public loadertest::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // The device uid is the running test's name, so every test runs under a different uid.
        device.uid = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The same value goes to ExportMessagesDb when a test fills the cache beforehand.
        device.mmc = QStringLiteral("310");
        // The expected box texts are English, so SetUp stops if the translation can't be loaded.
        ASSERT_TRUE(english.load(QStringLiteral(":/en.qm")));
        QCoreApplication::installTranslator(&english);
    }
    // The translator is a fixture member, and removing it here keeps the application from holding
    // a pointer to it once the fixture is destroyed.
    void TearDown() override { QCoreApplication::removeTranslator(&english); }

    // Each address gets its handle and chat on first use, and the hashes keep them, so later
    // messages to the same address share one chat. For example, message(10, "hi") and message(20,
    // "new") both land in the chat "SMS;-;" + kAnna.
    _MsgMessage* message(int date, const QString& text, bool fromMe = false, const QString& who = kAnna) {
        _MsgHandle*& h = handles[who];
        if (!h)
            h = b.handle(who);
        _MsgChat*& c = chats[who];
        if (!c)
            c = b.chat(QStringLiteral("SMS;-;") + who, {h});
        return b.message(c, h, date, text, fromMe);
    }
    // An attachment whose file lies in the source database's file-relay folder.
    _MsgAttachment* attach(_MsgMessage* m, const QString& name, const QString& mime, const QByteArray& bytes) {
        // Both paths are keyed by the message's date and the file name. The first is the path as
        // recorded on the source device, and the second is the real file under src.
        const QString device = QStringLiteral("~/Library/SMS/Attachments/0a/%1/%2").arg(m->date).arg(name);
        const QString local = src.filePath(QStringLiteral("file-relay/var/mobile/Library/SMS/Attachments/0a/%1/%2")
                                               .arg(m->date)
                                               .arg(name));
        // The file exists once attached; tests that want it unreadable remove or replace it
        // afterwards.
        testutil::writeFile(local, bytes);
        _MsgAttachment* a = b.attach(m, device, local);
        a->mime_type = mime;
        return a;
    }
    // Runs one restore with a fresh form and thread. cancelWhen and onBox go to runLoader
    // unchanged, and onBox receives the text of each box as it is shown.
    Outcome restore(const QList<_MsgMessage*>& messages, std::function<bool(const Outcome&)> cancelWhen = {},
                    std::function<void(const QString&)> onBox = {}) {
        ProgressForm form(QStringLiteral("IDS_TRANSFER_SMS_TO_ANDROID"));
        AndroidRestoreMessagesThread thread(&device, messages, &form, nullptr);
        return loadertest::runLoader(form, thread, std::move(cancelWhen), std::move(onBox));
    }
    // Reads one value from the sms database under the device's cache folder, which records what
    // was restored.
    qint64 cached(const QString& sql) const {
        return msgfixture::scalar(msgfixture::smsDbPath(device.cacheDir()), sql);
    }
    QList<SimReceivedMessage> got() { return sim.messages().received(); }
    QStringList lines() const { return receivedUntil(QStringLiteral("mms2"), kBye); }

    msgfixture::Builder b;
    QHash<QString, _MsgHandle*> handles;
    QHash<QString, _MsgChat*> chats;
    QTemporaryDir src;
    QTranslator english;
};

// The first sentence of every success box; other notes are appended to it.
QString restored(int n) { return QStringLiteral("Successfully restored %1 Messages to Android.").arg(n); }
// As the boxes show them: rich text, the quotes escaped.
const QString kTipStart = QStringLiteral("Please click &quot;YES&quot; to temporarily set our Quillobarte app");
const QString kResume =
    QStringLiteral("<br/>Now please click &quot;YES&quot; to resume your default Messaging app settings");

TEST_F(MessagesRestore, AppThatIsNotTheDefaultAsksTheUserFirst) {
    // With this answer the app is not the default, which is what brings the tip and the $defsmsapp
    // exchange below.
    sim.messages().setDefaultAppAnswer(1);
    QStringList linesAtTip;
    // Snapshot of what "mms2" had received at the moment the tip box appeared.
    const Outcome run = restore({message(10, QStringLiteral("hi"))}, {}, [&](const QString& box) {
        if (box.startsWith(kTipStart))
            linesAtTip = sim.receivedLines(QStringLiteral("mms2"));
    });
    ASSERT_EQ(run.boxes.size(), 2);
    EXPECT_TRUE(run.boxes[0].startsWith(kTipStart));
    EXPECT_EQ(run.boxes[1], restored(1) + kResume + QStringLiteral(
                                                  " when the message pops out on your Android's screen."));
    // The switch is asked for only once the user has closed the tip.
    EXPECT_EQ(linesAtTip, QStringList());
    EXPECT_TRUE(sim.messages().defaultAppSwitched());
    // The switch request goes ahead of the first batch.
    EXPECT_EQ(lines().mid(0, 2), (QStringList{QStringLiteral("$defsmsapp:"), QStringLiteral("$batch:")}));
}

TEST_F(MessagesRestore, DefaultAppNeedsNoTip) {
    const Outcome run = restore({message(10, QStringLiteral("hi"))});
    EXPECT_EQ(run.boxes, QStringList{restored(1)});
    // With no answer set, the app counts as the default: one box, and no $defsmsapp on the wire.
    EXPECT_FALSE(lines().contains(QStringLiteral("$defsmsapp:")));
}

TEST_F(MessagesRestore, CancelAtTheTipSendsNothing) {
    sim.messages().setDefaultAppAnswer(1);
    ProgressForm* shown = nullptr;
    // The form is built here rather than through restore(), because the box callback needs it to
    // reach the Cancel button.
    ProgressForm form(QString{});
    shown = &form;
    AndroidRestoreMessagesThread thread(&device, {message(10, QStringLiteral("hi"))}, &form, nullptr);
    // The callback presses Cancel at the first box, which is the tip.
    const Outcome run = loadertest::runLoader(form, thread, {}, [shown](const QString&) {
        shown->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.boxes.size(), 1);  // the tip only
    EXPECT_TRUE(got().isEmpty());
    EXPECT_FALSE(sim.messages().defaultAppSwitched());
    EXPECT_EQ(cached("select count(*) from message"), 0);
}

TEST_F(MessagesRestore, MessagesGoInDateOrderInBatchesOfAHundred) {
    QList<_MsgMessage*> chosen;
    // Messages are added newest first, with even-numbered ones sent by me; the phone must still
    // receive them oldest first.
    for (int i = 249; i >= 1; --i)
        chosen << message(1000 + i * 10, QStringLiteral("message %1").arg(i), i % 2 == 0);
    // Date 0 makes this the oldest. Its U+FFFC does not reach the phone, whose body is just
    // "first".
    _MsgMessage* first = message(0, QStringLiteral("first") + QChar(0xFFFC), true);
    first->subject = QStringLiteral("Sübject");
    chosen << first;
    // An event (item_type 1) and a message without a handle are chosen but not sent. They are the
    // 2 in the box, and restored(250) counts only the other 250 of the 252.
    _MsgMessage* event = message(5, QString());
    event->item_type = 1;
    _MsgMessage* nobody = message(6, QStringLiteral("to nobody"));
    nobody->handle = nullptr;
    chosen << event << nobody;

    const Outcome run = restore(chosen);
    EXPECT_EQ(run.boxes, QStringList{restored(250) +
                                     QStringLiteral("2 group messages or system messages can't be transferred.")});
    EXPECT_EQ(sim.messages().batchSizes(), (QList<int>{100, 100, 50}));
    const QList<SimReceivedMessage> phone = got();
    ASSERT_EQ(phone.size(), 250);
    // The fields are the ms time, the direction (1 for fromMe), address, body and subject through
    // SimSession::field, then 0.
    EXPECT_EQ(phone[0].line, "$sms:978307200000,1," + SimSession::field(kAnna) + "," +
                                 SimSession::field(QStringLiteral("first")) + "," +
                                 SimSession::field(QStringLiteral("Sübject")) + ",0");
    for (int i = 1; i < 250; ++i) {
        EXPECT_EQ(phone[i].body, QStringLiteral("message %1").arg(i));
        // Phone time is (978307200 + date) * 1000. Message 1 has date 1010 and arrives as
        // 978308210000.
        EXPECT_EQ(phone[i].msSince1970, (978307200LL + 1000 + i * 10) * 1000);
        EXPECT_EQ(phone[i].direction, i % 2 == 0 ? 1 : 0);
    }
    // The step after the first shows 0% with "1 / 250", and the last shows 100%.
    EXPECT_EQ(run.steps.value(1), (Step{0, QStringLiteral("Messages:1 / 250")}));
    EXPECT_EQ(run.steps.last(), (Step{100, QStringLiteral("Messages:250 / 250")}));
    EXPECT_EQ(cached("select count(*) from message"), 250);
}

TEST_F(MessagesRestore, NothingToSendStillSucceeds) {
    _MsgMessage* event = message(5, QString());
    // item_type 2 is not sendable either: zero restored, one reported.
    event->item_type = 2;
    const Outcome run = restore({event});
    EXPECT_EQ(run.boxes, QStringList{restored(0) +
                                     QStringLiteral("1 group messages or system messages can't be transferred.")});
    // No $batch goes out when nothing is left, only the closing line.
    EXPECT_EQ(lines(), QStringList{kBye});
}

TEST_F(MessagesRestore, MessageAlreadyOnThePhoneIsNotSentAgain) {
    _MsgMessage* old = message(10, QStringLiteral("already there"));
    {
        ExportMessagesDb writer(device.cacheDir(), device.mmc);
        writer.begin();
        writer.write(*old);
        writer.end();
    }
    // Two identical "new" messages are chosen. Only one reaches the phone, yet the box counts all
    // 3 including the cached one, and the cache ends with 2 rows.
    const Outcome run = restore({old, message(20, QStringLiteral("new")), message(20, QStringLiteral("new"))});
    EXPECT_EQ(run.boxes, QStringList{restored(3)});
    ASSERT_EQ(got().size(), 1);
    EXPECT_EQ(got()[0].body, QStringLiteral("new"));
    EXPECT_EQ(cached("select count(*) from message"), 2);
}

struct PictureCase {
    const char* name;
    QString mime;
    QByteArray file;
    // When format is set, size is what the arrived picture must decode to.
    const char* format;  // what arrives; null: the file's own bytes
    QSize size;
};

class PictureSent : public MessagesRestore, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureSent, AsOneLine) {
    const PictureCase& c = GetParam();
    _MsgMessage* m = message(10, QString());
    attach(m, QStringLiteral("picture"), c.mime, c.file);
    // Whatever its size, each picture goes as a single line of one part.
    ASSERT_EQ(restore({m}).result, 1);
    ASSERT_EQ(got().size(), 1);
    ASSERT_EQ(got()[0].parts.size(), 1);
    const SimReceivedPart part = got()[0].parts[0];
    EXPECT_EQ(part.mime, c.mime);
    EXPECT_EQ(part.name, QStringLiteral("picture"));
    EXPECT_EQ(part.lineBytes.size(), 1);
    if (!c.format) {
        EXPECT_EQ(part.data, c.file);
        return;
    }
    QImage arrived;
    // Decoding with the given format checks what the phone got rather than what was attached.
    ASSERT_TRUE(arrived.loadFromData(part.data, c.format));
    EXPECT_EQ(arrived.size(), c.size);
}

// Resized pictures keep their aspect with the longer side at 1080. For example, 4000x3000 becomes
// 1080x810 (3000*1080/4000), 1000x2000 becomes 540x1080, and 2160x100 becomes 1080x50, while a
// 1080 square is unchanged. PNG bytes labelled image/jpeg arrive as JPEG, so the label sets the
// output format. The GIF and the undecodable bytes pass through as they are.
INSTANTIATE_TEST_SUITE_P(
    Mms2, PictureSent,
    ::testing::Values(PictureCase{"wideJpeg", "image/jpeg", encoded(4000, 3000, "JPG"), "JPG", {1080, 810}},
                      PictureCase{"tallPng", "image/png", encoded(1000, 2000, "PNG"), "PNG", {540, 1080}},
                      PictureCase{"squareAtTheLimit", "image/jpeg", encoded(1080, 1080, "JPG", 100), "JPG", {1080, 1080}},
                      PictureCase{"pngNamedJpeg", "image/jpeg", encoded(2160, 100, "PNG"), "JPG", {1080, 50}},
                      PictureCase{"gif", "image/gif", kGif, nullptr, {}},
                      PictureCase{"undecodable", "image/jpeg", "not a picture", nullptr, {}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(MessagesRestore, OtherFilesGoInChunksOfHalfAMebibyte) {
    // A repeating byte pattern, so a chunk out of place breaks the equality below.
    QByteArray video(1200000, Qt::Uninitialized);
    for (int i = 0; i < video.size(); ++i)
        video[i] = char(i * 7);
    _MsgMessage* m = message(10, QStringLiteral("clip"));
    attach(m, QStringLiteral("clip.mp4"), QStringLiteral("video/mp4"), video);
    const Outcome run = restore({m});
    ASSERT_EQ(run.result, 1);
    const SimReceivedPart part = got().value(0).parts.value(0);
    // 1200000 - 2 * 524288 leaves 151424 for the last chunk.
    EXPECT_EQ(part.lineBytes, (QList<qsizetype>{524288, 524288, 151424}));
    EXPECT_TRUE(part.data == video);
    QStringList sending;
    for (const Step& s : run.steps)
        if (s.text.startsWith(QLatin1String("Sending")))
            sending << s.text;
    // Progress shows KB with the default locale's separators: 1200000 / 1024 = 1171.875 is shown
    // as 1171, after 512 and 1024.
    const QLocale l;
    EXPECT_EQ(sending, (QStringList{QStringLiteral("Sending clip.mp4, 512/%1 KB").arg(l.toString(1171)),
                                    QStringLiteral("Sending clip.mp4, %1/%2 KB").arg(l.toString(1024), l.toString(1171)),
                                    QStringLiteral("Sending clip.mp4, %1/%1 KB").arg(l.toString(1171))}));
    // The cache keeps its own copy of the file.
    EXPECT_EQ(cached("select count(*) from attachment where mime_type = 'video/mp4'"), 1);
}

TEST_F(MessagesRestore, UnreadableFilesAreCountedAndNothingOutsideIsRead) {
    // There are four attachments. One file is gone, one path points outside file-relay, one is a
    // symlink there to that outside file, and the last is readable with a comma and a tab in its
    // name.
    _MsgMessage* m = message(10, QStringLiteral("four parts"));
    attach(m, QStringLiteral("gone.jpg"), QStringLiteral("image/jpeg"), "x");
    QFile::remove(m->attachmentIds()[0]->localPath);
    const QString secret = src.filePath(QStringLiteral("outside/secret.txt"));
    testutil::writeFile(secret, "secret");
    _MsgAttachment* outside = attach(m, QStringLiteral("plain.txt"), QStringLiteral("text/plain"), "x");
    // The part takes its name from this path, so it arrives as "secret.txt".
    outside->localPath = secret;
    _MsgAttachment* linked = attach(m, QStringLiteral("link.txt"), QStringLiteral("text/plain"), "x");
    QFile::remove(linked->localPath);
    ASSERT_TRUE(QFile::link(secret, linked->localPath));
    attach(m, QStringLiteral("a,b\tc.txt"), QStringLiteral("text/plain"), "fine");

    const Outcome run = restore({m});
    EXPECT_EQ(run.boxes, QStringList{restored(1) + QStringLiteral("<br/>3 attachment files could not be read: their "
                                                                  "messages reached Android without them.")});
    const QList<SimReceivedPart> parts = got().value(0).parts;
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0].name, QStringLiteral("gone.jpg"));
    EXPECT_EQ(parts[1].name, QStringLiteral("secret.txt"));
    // The comma and the tab each become an underscore.
    EXPECT_EQ(parts[3].name, QStringLiteral("a_b_c.txt"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(parts[i].data.isEmpty() && parts[i].lineBytes.isEmpty()) << i;
    EXPECT_EQ(parts[3].data, QByteArray("fine"));
    // The message is recorded, and the secret was not copied into the cache.
    EXPECT_EQ(cached("select count(*) from message"), 1);
    // No file anywhere under the cache may hold the outside file's bytes.
    QDirIterator it(device.cacheDir().absolutePath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_NE(testutil::readFile(it.next()), QByteArray("secret"));
}

TEST_F(MessagesRestore, FailureKeepsWhatThePhoneAnsweredAndARetrySendsTheRest) {
    QList<_MsgMessage*> chosen;
    for (int i = 1; i <= 250; ++i) {
        chosen << message(i * 10, QStringLiteral("m%1").arg(i));
        if (i == 120)
            attach(chosen.last(), QStringLiteral("note.txt"), QStringLiteral("text/plain"), "120");
    }
    // The phone answers up to message 120, then fails with this text.
    sim.messages().setFailAfter(120, QStringLiteral("storage full"));
    const Outcome failed = restore(chosen);
    ASSERT_EQ(failed.boxes.size(), 1);
    EXPECT_TRUE(failed.boxes[0].contains(QStringLiteral("storage full")));
    // The phone read 200 lines, but answered only up to message 120.
    EXPECT_EQ(got().size(), 200);
    EXPECT_EQ(cached("select count(*) from message"), 120);
    // Only what the phone answered is cached: 120 rows, the newest at date 1200 (message 120).
    EXPECT_EQ(cached("select max(date) from message"), 1200);

    // -1 turns the failure off for the retry.
    sim.messages().setFailAfter(-1, {});
    const Outcome retry = restore(chosen);
    EXPECT_EQ(retry.boxes, QStringList{restored(250)});
    const QList<SimReceivedMessage> phone = got();
    // The 120 cached messages are skipped, so 130 more arrive after the first 200, starting with
    // m121. The box still counts all 250.
    ASSERT_EQ(phone.size(), 330);
    EXPECT_EQ(phone[200].body, QStringLiteral("m121"));
    EXPECT_EQ(cached("select count(*) from message"), 250);
}

}  // namespace
