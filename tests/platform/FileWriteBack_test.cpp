#include "platform/FileWriteBack.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Parts handed to the disk early, others not, one past the end: the file
// committed holds exactly what was written, in order.
TEST(FileWriteBack, LeavesTheBytesAsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QByteArray expected;
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 5; ++i) {
        const QByteArray part(100000 + i, char('a' + i));
        ASSERT_EQ(file.write(part), part.size());
        if (i % 2 == 0)
            startWriteBack(file, expected.size(), part.size() + (i == 4 ? 4096 : 0));
        expected += part;
    }
    startWriteBack(file, 0, 0);
    ASSERT_TRUE(file.commit());
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), expected);
}

TEST(FileWriteBack, AFileNotOpenIsLeftAlone) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("none.bin")));
    startWriteBack(file, 0, 1 << 20);
    EXPECT_FALSE(file.exists());
}

}  // namespace
