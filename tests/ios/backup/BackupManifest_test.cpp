/*
 * Tests BackupManifest against backups that BackupFixture writes into temporary folders.
 * readManifestPlist reads the Manifest.plist summary into info(); the tests cover both encodings,
 * a reused buffer, hostile input and oversized input. load reads Manifest.mbdb into the tree under
 * root(), the known-file lookups and voicemails(). extractFile copies one node's stored file to a
 * destination. Failures surface as std::runtime_error, whose text the tests compare exactly, and
 * warnings are caught with testutil::WarningCapture.
 */
#include "ios/backup/BackupManifest.h"

#include "HostilePlists.h"
#include "KilledCommit.h"

#include "tools/ios/BackupFixture.h"

#include "TestHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <sys/stat.h>

namespace {

const QString kHome = QStringLiteral("HomeDomain");
const QString kMedia = QStringLiteral("MediaDomain");

// The tree as text: name{children}.
QString dump(const BackupTreeNode* node) {
    // Works recursively: a leaf prints as its bare name, a node with children as name{child
    // child}. The root's name is empty, so its dumps begin with '{'.
    QString s = node->name;
    if (!node->children.isEmpty()) {
        QStringList kids;
        for (const BackupTreeNode* c : node->children)
            kids << dump(c);
        s += QLatin1Char('{') + kids.join(QLatin1Char(' ')) + QLatin1Char('}');
    }
    return s;
}

TEST(BackupManifest, BinaryAndXmlSummariesAgree) {
    QTemporaryDir dir;
    BackupInfo seen[2];
    for (int i = 0; i < 2; ++i) {
        BackupFixture fx;
        // Index 0 writes a binary summary and index 1 an XML one, each in its own subfolder.
        fx.binaryPlist = i == 0;
        const QString folder = dir.filePath(QString::number(i));
        fx.write(folder);
        BackupManifest m(folder);
        m.readManifestPlist();
        seen[i] = m.info();
    }
    for (const BackupInfo& info : seen) {
        EXPECT_EQ(info.UniqueDeviceID, QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
        EXPECT_EQ(info.DeviceName, QStringLiteral("Test iPhone"));
        EXPECT_EQ(info.ProductType, QStringLiteral("iPhone8,1"));
        EXPECT_EQ(info.ProductVersion, QStringLiteral("9.3.5"));
        EXPECT_EQ(info.SerialNumber, QStringLiteral("F00TESTSERIAL"));
        // Compared as UTC seconds, so the result does not depend on the machine's time zone.
        EXPECT_EQ(info.Date, QDateTime::fromSecsSinceEpoch(1462330921, Qt::UTC));
        EXPECT_FALSE(info.IsEncrypted);
        EXPECT_TRUE(info.keyBagBytes.isEmpty());
    }
}

// A buffer kept from one summary to the next, as each thread of the backup
// chooser keeps one, holds each summary as it stands: a shorter one after a
// longer, either format after the other.
TEST(BackupManifest, AKeptBufferReadsEachSummaryAsItStands) {
    QTemporaryDir dir;
    struct Summary { const char* folder; bool binary; int nameLength; };
    const Summary summaries[] = {
        {"longXml", false, 5000}, {"shortBinary", true, 1}, {"longBinary", true, 5000}, {"shortXml", false, 2}};
    QByteArray buffer;
    for (const Summary& summary : summaries) {
        BackupFixture fx;
        fx.binaryPlist = summary.binary;
        // A 5000-character name makes its summary thousands of bytes longer than those with 1- or
        // 2-character names.
        fx.device.name = QString(summary.nameLength, QLatin1Char('n'));
        const QString folder = dir.filePath(QString::fromUtf8(summary.folder));
        fx.write(folder);
        BackupManifest m(folder);
        m.readManifestPlist(buffer);
        // EXPECT_TRUE on == makes a failure print only the folder name, not two 5000-character
        // strings.
        EXPECT_TRUE(m.info().DeviceName == fx.device.name) << summary.folder;
        EXPECT_EQ(m.info().ProductType, QStringLiteral("iPhone8,1")) << summary.folder;
    }
}

TEST(BackupManifest, DisplayNamePutsTheDeviceNameInPlaceOfItsId) {
    QTemporaryDir dir;
    struct Case { const char* folder; const char* udid; const char* shown; };
    // If the folder name equals the UDID, it is replaced whole. If it starts with the UDID, it
    // keeps its suffix. Any other folder, or any folder when the UDID is empty, shows as the
    // device name, a dash, then the folder name.
    const Case cases[] = {
        {"abc123", "abc123", "Test iPhone"},
        {"abc123-20160504", "abc123", "Test iPhone-20160504"},
        {"my backup", "abc123", "Test iPhone-my backup"},
        {"any", "", "Test iPhone-any"},
    };
    for (const Case& c : cases) {
        BackupFixture fx;
        fx.device.udid = QString::fromUtf8(c.udid);
        const QString folder = dir.filePath(QString::fromUtf8(c.folder));
        fx.write(folder);
        BackupManifest m(folder);
        m.readManifestPlist();
        EXPECT_EQ(m.displayName(), QString::fromUtf8(c.shown));
    }
}

TEST(BackupManifest, SummaryErrors) {
    QTemporaryDir dir;
    BackupManifest missing(dir.path());
    try {
        missing.readManifestPlist();
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        // A missing summary throws "Cannot find " followed by the full path of Manifest.plist.
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Cannot find ") + dir.filePath(QStringLiteral("Manifest.plist")));
    }
    testutil::writeFile(dir.filePath(QStringLiteral("Manifest.plist")), "not a property list");
    BackupManifest garbage(dir.path());
    // A file that exists but is no property list does not throw: every field stays empty and the
    // date stays invalid.
    garbage.readManifestPlist();
    EXPECT_TRUE(garbage.info().UniqueDeviceID.isEmpty());
    EXPECT_FALSE(garbage.info().Date.isValid());
}

// Lists that crashed, exhausted or froze earlier readers, as a backup's
// summary: a refusal throws with the file's path and its text; a summary that
// is no property list, or not the dictionary of one, reads as empty fields.
class HostileSummary : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSummary, EndsInItsRefusalOrEmptyFields) {
    const HostileCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Manifest.plist"));
    testutil::writeFile(path, c.bytes());
    BackupManifest m(dir.path());
    const testutil::WarningCapture warnings;
    const QString logged = QStringLiteral("The property list from ") + path;
    // Within the bounds nothing is thrown and the fields stay empty. A well-formed list that is
    // not a dictionary logs nothing; anything else logs exactly one warning that starts with the
    // path.
    if (c.refused == PlistBound::Within) {
        m.readManifestPlist();
        EXPECT_TRUE(m.info().UniqueDeviceID.isEmpty());
        EXPECT_EQ(warnings.lines().size(), c.isList ? 0 : 1);
        if (!c.isList && !warnings.lines().isEmpty())
            EXPECT_TRUE(warnings.lines()[0].startsWith(logged));
        return;
    }
    try {
        m.readManifestPlist();
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        // The refusal text is the path, ": ", then plistBoundText for the bound that was hit. One
        // warning is logged as well.
        EXPECT_EQ(QString::fromUtf8(e.what()), path + QStringLiteral(": ") + plistBoundText(c.refused));
    }
    ASSERT_EQ(warnings.lines().size(), 1);
    EXPECT_TRUE(warnings.lines()[0].startsWith(logged));
}

// A summary larger than the reader's bounds (sparse: it takes no disk) is
// refused with the reader's text before a byte of it is read; one at the
// bound is read.
TEST(BackupManifest, ASummaryPastTheBoundsIsRefusedBeforeItIsRead) {
    const struct {
        const char* name;
        qint64 size;
        // kMaxPlistBytes itself is read; one byte more is refused.
        bool refused;
    } cases[] = {
        {"one byte past the bounds", qint64(kMaxPlistBytes) + 1, true},
        {"a gigabyte", qint64(1) << 30, true},
        {"at the bounds", qint64(kMaxPlistBytes), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Manifest.plist"));
        QFile sparse(path);
        // resize extends the new empty file to the case's size without writing its bytes.
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(c.size));
        sparse.close();
        // Records IN_ACCESS events, which inotify reports when a file in the folder is read. An
        // empty list afterwards shows the size alone caused the refusal.
        killedcommit::FolderEvents read(dir.path(), IN_ACCESS);
        BackupManifest m(dir.path());
        const testutil::WarningCapture warnings;
        QString error;
        try {
            m.readManifestPlist();
        } catch (const std::runtime_error& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!c.refused) {
            // At the bound only the absence of a throw is checked; the fields are not.
            EXPECT_EQ(error, QString());
            continue;
        }
        EXPECT_EQ(error, path + QStringLiteral(": ") + plistBoundText(PlistBound::TooLarge));
        EXPECT_EQ(read.names(), QStringList());
        ASSERT_EQ(warnings.lines().size(), 1);
        EXPECT_TRUE(warnings.lines()[0].startsWith(QStringLiteral("The property list from ") + path));
    }
}

// Each case's name becomes its test's name suffix, so it must be a valid test name.
INSTANTIATE_TEST_SUITE_P(Hostile, HostileSummary, ::testing::ValuesIn(hostileCases()),
                         [](const auto& i) { return std::string(i.param.name); });

class BackupTree : public ::testing::Test {
protected:
    void SetUp() override {
        fx.addFolder(kHome, QString());  // a domain root: no node
        fx.addFolder(kHome, QStringLiteral("Library/SMS"));
        fx.addFolder(kMedia, QStringLiteral("Library/SMS"));
        fx.addFolder(kMedia, QStringLiteral("Library/SMS/Attachments"));
        fx.addFile(kMedia, QStringLiteral("Library/SMS/Attachments/IMG.jpg"), "jpg");
        fx.addFile(kHome, QStringLiteral("Library/SMS/sms.db"), "sms");
        // Neither Media nor DCIM has a folder record, so the dump shows orphan.jpg directly under
        // the root.
        fx.addFile(kHome, QStringLiteral("Media/DCIM/orphan.jpg"), "o");
        fx.addFolder(QStringLiteral("AppDomain-com.example.app"), QString());
        fx.addFolder(QStringLiteral("AppDomain-com.example.app"), QStringLiteral("Documents"));
        fx.addFile(QStringLiteral("AppDomain-com.example.app"), QStringLiteral("Documents/a.txt"), "a");
        fx.addFile(kHome, QStringLiteral("Library/AddressBook/AddressBook.sqlitedb"), "ab");
        // Same path in another letter case: the dump keeps it as a separate node instead of
        // merging it with the first.
        fx.addFile(kHome, QStringLiteral("library/addressbook/addressbook.sqlitedb"), "second");
        fx.addFile(kHome, QStringLiteral("Library/Voicemail/12.amr"), "amr");
        fx.addFile(kHome, QStringLiteral("Library/Voicemail/voicemail.db"), "vm");
        fx.addFile(kHome, QStringLiteral("Library/CallHistoryDB/CallHistory.storedata"), "calls");
        // A WirelessDomain call history file, found by callHistoryNode alongside the newer
        // CallHistory.storedata.
        fx.addFile(QStringLiteral("WirelessDomain"), QStringLiteral("Library/CallHistory/call_history.db"), "old calls");
        fx.write(dir.path());
        m.readManifestPlist();
        m.load();
    }
    QTemporaryDir dir;
    BackupFixture fx;
    BackupManifest m{dir.path()};
};

TEST_F(BackupTree, DomainsMergeByPathAndAppsHangUnderApplications) {
    // Folders of different domains merge by path: SMS holds sms.db from HomeDomain and Attachments
    // from MediaDomain. The app domain hangs under Applications, as a node named by the part after
    // "AppDomain-". A folder or file whose parent folders have no record sits directly under the
    // root.
    EXPECT_EQ(dump(m.root()),
              QStringLiteral("{Applications{com.example.app{Documents{a.txt}}} AddressBook.sqlitedb "
                             "CallHistory.storedata SMS{sms.db Attachments{IMG.jpg}} 12.amr voicemail.db orphan.jpg "
                             "addressbook.sqlitedb call_history.db}"));
    // Applications is a made-up node: it carries a default MbdbRecord.
    const BackupTreeNode* apps = m.root()->children.first();
    EXPECT_EQ(apps->record, MbdbRecord());
    EXPECT_EQ(apps->children.first()->parent, apps);
    // In the dump order above, index 3 is SMS.
    const BackupTreeNode* sms = m.root()->children.at(3);
    EXPECT_EQ(sms->record.domain.toString(), kHome);  // the first in order claims the path
    EXPECT_TRUE(sms->record.isFolder());
}

TEST_F(BackupTree, KnownFilesAndVoicemailsAreFound) {
    ASSERT_TRUE(m.addressBookNode());
    EXPECT_EQ(m.addressBookNode()->record.path.toString(), QStringLiteral("Library/AddressBook/AddressBook.sqlitedb"));
    // Pins the exact hashed name for this domain and path, which is where the stored bytes are
    // found.
    EXPECT_EQ(m.addressBookNode()->record.hashedName(), QStringLiteral("31bb7ba8914766d4ba40d6dfb6113c8b614be442"));
    ASSERT_TRUE(m.voicemailDbNode());
    EXPECT_EQ(m.voicemailDbNode()->name, QStringLiteral("voicemail.db"));
    ASSERT_TRUE(m.callHistoryStoreNode());
    EXPECT_EQ(m.callHistoryStoreNode()->name, QStringLiteral("CallHistory.storedata"));
    ASSERT_TRUE(m.callHistoryNode());
    EXPECT_EQ(m.callHistoryNode()->record.domain.toString(), QStringLiteral("WirelessDomain"));
    // The fixture holds none of these files, so each lookup returns null.
    EXPECT_EQ(m.addressBookImagesNode(), nullptr);
    EXPECT_EQ(m.notesNode(), nullptr);
    EXPECT_EQ(m.calendarNode(), nullptr);
    EXPECT_EQ(m.bookmarksNode(), nullptr);
    // 12.amr is found under key 12, taken from its file name.
    ASSERT_EQ(m.voicemails().keys(), QList<int>{12});
    EXPECT_EQ(m.voicemails().value(12)->name, QStringLiteral("12.amr"));
}

TEST_F(BackupTree, LoadRereadsOnlyAnIndexThatChanged) {
    const BackupTreeNode* first = m.root()->children.first();
    m.load();
    // Pointer equality shows that an unchanged index left the existing nodes in place.
    EXPECT_EQ(m.root()->children.first(), first);  // built once

    BackupFixture newer;
    newer.addFile(kHome, QStringLiteral("Library/Notes/notes.sqlite"), "notes");
    // Writes a fresh fixture over the folder with a single file, so the next load rebuilds the
    // tree and every lookup from the changed index.
    newer.write(dir.path());
    m.load();
    EXPECT_EQ(dump(m.root()), QStringLiteral("{notes.sqlite}"));
    ASSERT_TRUE(m.notesNode());
    EXPECT_EQ(m.addressBookNode(), nullptr);
    EXPECT_TRUE(m.voicemails().isEmpty());

    // A damaged index throws and keeps the tree that was read.
    testutil::writeFile(dir.filePath(QStringLiteral("Manifest.mbdb")), QByteArray("mbdb\x05\x00\x00", 7));
    EXPECT_THROW(m.load(), std::runtime_error);
    EXPECT_EQ(dump(m.root()), QStringLiteral("{notes.sqlite}"));
}

TEST(BackupManifest, EmptyMissingAndNewerFormatIndexes) {
    QTemporaryDir dir;
    BackupFixture().write(dir.path());
    BackupManifest m(dir.path());
    // A fixture with nothing added writes an index with no records, so the root has no children.
    m.load();
    EXPECT_TRUE(m.root()->children.isEmpty());

    QFile::remove(dir.filePath(QStringLiteral("Manifest.mbdb")));
    // Without Manifest.mbdb, load throws. Once Manifest.db exists, the error instead says the
    // format is not supported.
    EXPECT_THROW(m.load(), std::runtime_error);
    testutil::writeFile(dir.filePath(QStringLiteral("Manifest.db")), "SQLite format 3");
    try {
        m.load();
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "this backup format is not supported");
    }
}

TEST(BackupManifest, BackupIdAndItunesRoot) {
    QTemporaryDir dir;
    // backupId is the hex MD5 of the UTF-8 cleaned path, so "x/../backup" gets the same id as
    // "backup".
    const BackupManifest m(dir.path() + QStringLiteral("/x/../backup"));
    EXPECT_EQ(m.backupId(), QString::fromLatin1(QCryptographicHash::hash((dir.path() + QStringLiteral("/backup")).toUtf8(),
                                                                     QCryptographicHash::Md5).toHex()));
    // Without the variable, the root lies under the home folder. Setting it replaces the root. It
    // is unset again so later tests see the default.
    EXPECT_EQ(itunesBackupRoot().absolutePath(),
              QDir::home().absoluteFilePath(QStringLiteral("Application Data/Apple Computer/MobileSync/Backup")));
    qputenv("QUILLOBARTE_ITUNES_BACKUP_ROOT", dir.path().toUtf8());
    EXPECT_EQ(itunesBackupRoot().absolutePath(), dir.path());
    qunsetenv("QUILLOBARTE_ITUNES_BACKUP_ROOT");
}

// Collects each progress call's (total, done) pair. The context given to extractFile comes back as
// the QObject* argument.
struct Progress : QObject {
    QList<QPair<qint64, qint64>> calls;
    static void record(qint64 total, qint64 done, QObject* context) {
        static_cast<Progress*>(context)->calls.append({total, done});
    }
};

class PlainExtraction : public ::testing::Test {
protected:
    // Searches only the root's direct children, which is enough for "f", a file with no folder
    // record.
    const BackupTreeNode* node(const QString& path) {
        for (const BackupTreeNode* n : m.root()->children)
            if (n->record.path.toString() == path)
                return n;
        return nullptr;
    }
    // Rewrites the backup with one file "f" of the given content and mtime, then reads the summary
    // and the index again.
    void build(const QByteArray& content, quint32 mtime) {
        BackupFixture fx;
        fx.addFile(kHome, QStringLiteral("f"), content, mtime);
        fx.write(dir.path());
        m.readManifestPlist();
        m.load();
    }
    // Source and destination are separate folders, so a test can check exactly what the extraction
    // left in the destination.
    QTemporaryDir dir, out;
    BackupManifest m{dir.path()};
};

TEST_F(PlainExtraction, CopiesInBlocksWithProgressAndTheRecordedTime) {
    QByteArray content(20000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    build(content, 1300000000);
    Progress p;
    const QString dest = out.filePath(QStringLiteral("copy"));
    m.extractFile(node(QStringLiteral("f")), dest, &p, &Progress::record);
    EXPECT_EQ(testutil::readFile(dest), content);
    // The copy's modification time is the mtime recorded in the index, not the time of extraction.
    EXPECT_EQ(QFileInfo(dest).lastModified().toSecsSinceEpoch(), 1300000000);
    // 20000 bytes in 8192-byte blocks: done goes 8192, 16384, then 20000 after the last 3616
    // bytes. The total comes with every call.
    const QList<QPair<qint64, qint64>> expected = {{20000, 8192}, {20000, 16384}, {20000, 20000}};
    EXPECT_EQ(p.calls, expected);
}

TEST_F(PlainExtraction, EmptyFileCallsNoProgress) {
    build(QByteArray(), 1234567890);
    Progress p;
    const QString dest = out.filePath(QStringLiteral("empty"));
    // A stale destination is replaced by an empty file with the recorded time. Zero bytes produce
    // no progress call.
    testutil::writeFile(dest, "old content");
    m.extractFile(node(QStringLiteral("f")), dest, &p, &Progress::record);
    EXPECT_TRUE(testutil::readFile(dest).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dest));
    EXPECT_EQ(QFileInfo(dest).lastModified().toSecsSinceEpoch(), 1234567890);
    EXPECT_TRUE(p.calls.isEmpty());
}

TEST_F(PlainExtraction, FailuresThrowAndLeaveNoPartialFile) {
    build(QByteArray(20000, 'x'), 1);
    const BackupTreeNode* f = node(QStringLiteral("f"));
    const QString dest = out.filePath(QStringLiteral("x"));
    {
        const testutil::FileSizeLimit full(10000);
        // With testutil::FileSizeLimit(10000) in scope, the 20000-byte copy cannot complete and
        // extractFile throws.
        EXPECT_THROW(m.extractFile(f, dest), std::runtime_error);
    }
    EXPECT_TRUE(QDir(out.path()).isEmpty()) << "no partial file, no temporary one";
    testutil::writeFile(dest, "earlier copy");
    {
        const testutil::FileSizeLimit full(10000);
        EXPECT_THROW(m.extractFile(f, dest), std::runtime_error);
    }
    // An existing destination survives a failed copy unchanged.
    EXPECT_EQ(testutil::readFile(dest), "earlier copy");
    // A destination folder that does not exist, and a stored file removed from the backup, also
    // throw.
    EXPECT_THROW(m.extractFile(f, out.filePath(QStringLiteral("no/such/folder/x"))), std::runtime_error);
    QFile::remove(dir.filePath(f->record.hashedName()));
    EXPECT_THROW(m.extractFile(f, out.filePath(QStringLiteral("y"))), std::runtime_error);
}

// What lies under a hashed name comes from outside: only a regular file of
// the recorded size is read, and a refused one leaves no file behind.
TEST_F(PlainExtraction, OnlyARegularFileOfTheRecordedSizeIsRead) {
    build(QByteArray(100, 'x'), 1);
    const BackupTreeNode* f = node(QStringLiteral("f"));
    const QString stored = dir.filePath(f->record.hashedName());
    const QString secret = out.filePath(QStringLiteral("secret"));
    testutil::writeFile(secret, QByteArray(100, 's'));
    // The stored path in the file system's encoding, as mkfifo needs it.
    const QByteArray link = QFile::encodeName(stored);
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* error;
    } cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(link.constData(), 0600), 0); }, "is not a regular file."},
        {"linkToAPrivateFile", [&] { ASSERT_TRUE(QFile::link(secret, stored)); }, "is a link, not a file."},
        {"linkToANeverEndingDevice", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), stored)); },
         "is a link, not a file."},
        {"folder", [&] { ASSERT_TRUE(QDir().mkdir(stored)); }, "is not a regular file."},
        {"shorter", [&] { testutil::writeFile(stored, QByteArray(99, 'x')); },
         "holds 99 bytes where the backup's index records 100."},
        {"longer", [&] { testutil::writeFile(stored, QByteArray(101, 'x')); },
         "holds 101 bytes where the backup's index records 100."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(stored);
        // Removes whatever the previous case planted, whether a file, link or folder, before
        // planting the next.
        QDir().rmdir(stored);
        c.plant();
        const QString dest = out.filePath(QStringLiteral("copy"));
        try {
            m.extractFile(f, dest);
            ADD_FAILURE() << "no throw";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.error))) << e.what();
        }
        // Only the pre-existing "secret" remains: the refusal left no copy and no temporary file.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("secret")});
    }
}

}  // namespace
