// The transfer notes' "detail": a link to the guide whose address is escaped
// into the markup, or the bare word without a guide.
#include "ui/messages/transfernotes.h"

#include <gtest/gtest.h>

namespace {

TEST(TransferNotes, DetailLinksTheGuideOrStandsAlone) {
    const QString note = QStringLiteral("Notes:<br/>3) Disable \"Find My iPhone\". Check %1.");
    EXPECT_EQ(transfernotes::withGuideLink(note, QStringLiteral("https://x.test/guide?a=1&b=\"2\"")).html(),
              QStringLiteral("Notes:<br/>3) Disable \"Find My iPhone\". Check "
                             "<a href=\"https://x.test/guide?a=1&amp;b=&quot;2&quot;\">detail</a>."));
    EXPECT_EQ(transfernotes::withGuideLink(note, QString()).html(),
              QStringLiteral("Notes:<br/>3) Disable \"Find My iPhone\". Check detail."));
}

}  // namespace
