// The flows the data pages share: deleting in one transaction of a real
// store file, and settling the file an export writes.
#include "ui/pagebase/PageFlows.h"

#include "MessageBoxRecorder.h"
#include "localdb/LocalPlaylistDb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A real playlist store in a temporary folder, holding playlists a and b whose ids are kept for
// deleting.
struct Store {
    QTemporaryDir dir;
    LocalPlaylistDb db{dir.filePath(QStringLiteral("playlists.db"))};
    qint64 a = 0, b = 0;
    Store() {
        _Playlist p;
        p.name = QStringLiteral("a");
        a = db.insertPlaylist(p);
        p.name = QStringLiteral("b");
        b = db.insertPlaylist(p);
    }
};

TEST(DeleteInOneTransaction, CommitsOnlyAWholeRemoval) {
    struct Case {
        const char* name;
        // Each case deletes a inside the transaction and then returns or throws: only true keeps
        // the deletion, leaving one playlist, while false or an exception leave both.
        std::function<bool(Store&)> remove;  // deletes a, then decides
        bool committed;
        int errorBoxes;
    };
    const Case cases[] = {
        {"done", [](Store&) { return true; }, true, 0},
        {"declined", [](Store&) { return false; }, false, 0},
        {"thrown", [](Store&) -> bool { throw std::runtime_error("disk <full>"); }, false, 1},
    };
    for (const Case& c : cases) {
        Store s;
        MessageBoxRecorder boxes;
        const bool result = deleteInOneTransaction(s.db, [&] {
            s.db.deletePlaylist(s.a);
            return c.remove(s);
        });
        EXPECT_EQ(result, c.committed) << c.name;
        EXPECT_EQ(s.db.count(), c.committed ? 1 : 2) << c.name;
        ASSERT_EQ(boxes.shown.size(), c.errorBoxes) << c.name;
        if (c.errorBoxes) {
            // The exception text reaches the box with its angle brackets escaped, so it shows as
            // text rather than as markup.
            EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("disk &lt;full&gt;"))) << c.name;
        }
        // The store takes the next transaction as usual.
        EXPECT_TRUE(deleteInOneTransaction(s.db, [&] {
            s.db.deletePlaylist(s.b);
            return true;
        })) << c.name;
    }
}

// A question comes only when the path to write already exists and differs from the dialog's
// answer, here because the answer lacks .csv. No gives an empty path and Yes the named one, and %1
// is filled with the file name alone.
TEST(ConfirmExportPath, AsksOnlyAboutAnExistingFileTheDialogDidNotName) {
    QTemporaryDir dir;
    const QString answer = dir.filePath(QStringLiteral("calls"));
    const QString named = answer + QStringLiteral(".csv");
    const QString question = QStringLiteral("replace %1?");
    MessageBoxRecorder boxes;
    EXPECT_EQ(confirmExportPath(answer, named, question), named) << "nothing there: no question";
    EXPECT_EQ(confirmExportPath(named, named, question), named) << "the dialog asked already";
    EXPECT_TRUE(boxes.shown.isEmpty());

    QFile f(named);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The recorder hands out the answers in order: No to the first question, Yes to the second.
    boxes.answers = {int(QMessageBox::No), int(QMessageBox::Yes)};
    EXPECT_EQ(confirmExportPath(answer, named, question), QString());
    EXPECT_EQ(confirmExportPath(answer, named, question), named);
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("replace calls.csv?"));
}

}  // namespace
