/*
 * Writes a fixture backup with one folder and one file, once with binary property lists and once
 * with XML ones. Each copy is checked from two sides. The program's own readMbdb reads the index.
 * An external python3 process loads Manifest.plist and Status.plist with plistlib and prints
 * chosen fields.
 */
#include "tools/ios/BackupFixture.h"

#include "TestHelpers.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Debian's plistlib reads the summary the fixture writes, in both encodings.
TEST(BackupFixture, PlainFolderOpensInPythonAndItsIndexNamesEveryFile) {
    for (const bool binary : {true, false}) {
        QTemporaryDir dir;
        BackupFixture fx;
        fx.binaryPlist = binary;
        fx.addFolder(QStringLiteral("HomeDomain"), QStringLiteral("Library"));
        fx.addFile(QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"), "database");
        fx.write(dir.path());

        const MbdbIndex index = readMbdb(dir.filePath(QStringLiteral("Manifest.mbdb")));
        // There are two records: the Library folder and the sms.db file.
        ASSERT_EQ(index.size(), 2);
        const MbdbRecord sms = index.value(QStringLiteral("3d0d7e5fb2ce288813306e4d4636395e047a3d28"));
        // The size is the 8 bytes of "database", and those bytes are stored under the record's
        // hashed name in the backup folder.
        EXPECT_EQ(sms.size, 8u);
        EXPECT_FALSE(sms.isFolder());
        EXPECT_EQ(testutil::readFile(dir.filePath(sms.hashedName())), QByteArray("database"));

        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib,sys\n"
                                 "m=plistlib.load(open(sys.argv[1]+'/Manifest.plist','rb'))\n"
                                 "s=plistlib.load(open(sys.argv[1]+'/Status.plist','rb'))\n"
                                 "print(m['Lockdown']['UniqueDeviceID'],m['Lockdown']['DeviceName'],m['IsEncrypted'],"
                                 "m['Date'].isoformat(),s['SnapshotState'])"),
                  dir.path()});
        // Needs python3 at /usr/bin. A run longer than testutil::kPatienceMs fails here instead of
        // hanging the test.
        ASSERT_TRUE(py.waitForFinished(testutil::kPatienceMs));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        // The fields print joined by spaces, the boolean as Python's False. The date prints in ISO
        // form with no zone offset.
        EXPECT_EQ(py.readAllStandardOutput().trimmed(),
                  QByteArray("0123456789abcdef0123456789abcdef01234567 Test iPhone False 2016-05-04T03:02:01 finished"));
    }
}

}  // namespace
