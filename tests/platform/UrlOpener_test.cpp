#include "platform/UrlOpener.h"

#include <gtest/gtest.h>

namespace {

class RecordingOpener final : public UrlOpener {
public:
    QList<QUrl> opened;
    bool open(const QUrl& url) override {
        opened << url;
        return true;
    }
};

TEST(UrlOpener, ReplacedAndRestored) {
    RecordingOpener fake;
    setUrlOpener(&fake);
    EXPECT_EQ(&urlOpener(), &fake);
    urlOpener().open(QUrl(QStringLiteral("https://example.org")));
    setUrlOpener(nullptr);
    EXPECT_NE(&urlOpener(), &fake);
    ASSERT_EQ(fake.opened.size(), 1);
}

}  // namespace
