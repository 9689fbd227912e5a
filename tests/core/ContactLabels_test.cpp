#include "core/ContactLabels.h"

#include "TestHelpers.h"

#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

TEST(ContactLabels, GapsHaveNoLabel) {
    EXPECT_EQ(pim::phoneTypeLabels().value(7), QString());
    EXPECT_EQ(pim::emailTypeLabels().value(3), QString());
    EXPECT_EQ(pim::eventTypeLabels().value(2), QString());
    EXPECT_EQ(pim::phoneTypeLabels().value(21), QString());
    EXPECT_EQ(pim::relationTypeLabels().value(15), QString());
    EXPECT_EQ(pim::imProtocolLabels().value(-1), QString());
}

TEST(ContactLabels, EveryTableHasOtherAtZero) {
    for (const QMap<int, QString>* t :
         {&pim::phoneTypeLabels(), &pim::emailTypeLabels(), &pim::nicknameTypeLabels(), &pim::eventTypeLabels(),
          &pim::imTypeLabels(), &pim::imProtocolLabels(), &pim::organizationTypeLabels(),
          &pim::relationTypeLabels(), &pim::addressTypeLabels(), &pim::websiteTypeLabels()})
        EXPECT_EQ(t->value(0), "Other");
    EXPECT_EQ(pim::nicknameTypeLabels().value(2), "Other");
}

TEST(ContactLabels, TablesListInAscendingCodeOrder) {
    EXPECT_EQ(pim::websiteTypeLabels().keys(), QList<int>({0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(pim::websiteTypeLabels().values(),
              QStringList({"Other", "Home page", "Blog", "Profile", "Home", "Work", "FTP"}));
    EXPECT_EQ(pim::phoneTypeLabels().size(), 20);
    EXPECT_EQ(pim::phoneTypeLabels().value(16), "TTY TDD");
    EXPECT_EQ(pim::phoneTypeLabels().lastKey(), 20);
    EXPECT_EQ(pim::emailTypeLabels().keys(), QList<int>({0, 1, 2, 4}));
    EXPECT_EQ(pim::imProtocolLabels().value(11), "Facebook");
    EXPECT_EQ(pim::relationTypeLabels().value(11), "Referred by");
    EXPECT_EQ(pim::relationTypeLabels().size(), 15);
}

TEST(ContactLabels, LabelTurnsBackIntoItsCode) {
    EXPECT_EQ(pim::phoneTypeLabels().key(QStringLiteral("Work Mobile"), -1), 17);
    EXPECT_EQ(pim::eventTypeLabels().key(QStringLiteral("Birthday"), -1), 3);
}

TEST(ContactLabels, FirstUseFromManyThreadsSeesOneTable) {
    // Threads that ask at once all get the one, complete table.
    QList<QFuture<const QMap<int, QString>*>> futures;
    for (int i = 0; i < 8; ++i)
        futures << QtConcurrent::run([] { return &pim::addressTypeLabels(); });
    for (auto& f : futures) {
        EXPECT_EQ(f.result(), &pim::addressTypeLabels());
        EXPECT_EQ(f.result()->size(), 3);
    }
}

}  // namespace
