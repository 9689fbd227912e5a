#include "core/Note.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

_Note note(const char* title, const char* content) {
    _Note n(QStringLiteral("dev"), QStringLiteral("src"));
    n.title = QString::fromUtf8(title);
    n.content = QString::fromUtf8(content);
    return n;
}

TEST(Note, KeyIsMd5OfTitleThenContent) {
    EXPECT_EQ(note("abc", "xyz").hash(), "70fb874a43097a25234382390c0baeb3");
    EXPECT_EQ(note("ab", "c").hash(), note("a", "bc").hash());
    EXPECT_EQ(note("", "").hash(), "d41d8cd98f00b204e9800998ecf8427e");
    _Note other = note("abc", "xyz");
    other.created = QDateTime::currentDateTimeUtc();
    other.summary = QStringLiteral("s");
    other.srcId = QStringLiteral("elsewhere");
    EXPECT_EQ(other.hash(), note("abc", "xyz").hash());
}

}  // namespace
