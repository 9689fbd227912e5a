// The device's file tree listed into _FileItem nodes over the fake file
// service, expanded under a dialog, and device paths removed whole.
#include "AfcFixture.h"
#include "WorkerRun.h"
#include "core/FileItem.h"
#include "ios/device/AfcConnection.h"
#include "ios/workers/IOSLoadFilesSysThread.h"
#include "ios/workers/afcfilelisting.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// SetUp builds the device's media folder with a file, a nested photo and a symlink out to /etc. It
// builds an app's container with Documents/n.txt, then starts the media connection.
class AfcListing : public AfcFixture {
protected:
    void SetUp() override {
        AfcFixture::SetUp();
        write(QStringLiteral("/a.txt"), "abc");
        QDir().mkpath(root() + QStringLiteral("/DCIM/100APPLE"));
        write(QStringLiteral("/DCIM/100APPLE/p.jpg"), "jpg");
        // The link leads outside root(). Listings must not show it, as the first test counts.
        ASSERT_EQ(::symlink("/etc", QFile::encodeName(root() + QStringLiteral("/link")).constData()), 0);
        write(QStringLiteral("/Documents/n.txt"), "note", tmp.filePath(QStringLiteral("container")));
        connection.start();
    }
    void write(const QString& path, const QByteArray& bytes, const QString& base = QString()) {
        const QString host = (base.isEmpty() ? root() : base) + path;
        QDir().mkpath(QFileInfo(host).path());
        QFile f(host);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.flush();
        // The time carries 789 milliseconds, so the listing test also checks that sub-second
        // precision survives.
        f.setFileTime(QDateTime(QDate(2014, 2, 3), QTime(4, 5, 6, 789), Qt::UTC), QFileDevice::FileModificationTime);
    }
    // Renders a tree as one line per node: name, '/' for folders, then '@' and the app id,
    // indented one space per level. Children are sorted with fileItemNameLessThan, so the device's
    // listing order does not matter. Example: "  p.jpg@".
    static QStringList shape(const _FileItem* item, const QString& indent = QString()) {
        QStringList out;
        QList<_FileItem*> children = item->children;
        std::sort(children.begin(), children.end(), fileItemNameLessThan);
        for (const _FileItem* c : children) {
            out << indent + c->name + (c->isFolder ? QStringLiteral("/") : QString()) + QLatin1Char('@') + c->appId;
            out << shape(c, indent + QLatin1Char(' '));
        }
        return out;
    }

    AfcConnection connection{kUdid};
};

TEST_F(AfcListing, ListingGivesFilesWithSizeAndTimeAndFoldersWithout) {
    _FileItem media(nullptr, true, QStringLiteral("/"), QStringLiteral("Media"), true, true, false);
    const QList<_FileItem*> items = listAfcFolder(connection, QStringLiteral("/"), &media, QString());
    // a.txt and DCIM only: the symlink is left out.
    EXPECT_EQ(items.size(), 2);  // the link is not shown
    EXPECT_EQ(shape(&media), (QStringList{"a.txt@", "DCIM/@"}));
    for (const _FileItem* i : items) {
        EXPECT_EQ(i->parent, &media);
        EXPECT_EQ(i->path, QStringLiteral("/") + i->name);
        if (i->isFolder) {
            // Folders carry no size and an invalid time. Files carry the size and time the device
            // reports.
            EXPECT_EQ(i->size, 0);
            EXPECT_FALSE(i->time.isValid());
        } else {
            EXPECT_EQ(i->size, 3);
            EXPECT_EQ(i->time.toUTC(), QDateTime(QDate(2014, 2, 3), QTime(4, 5, 6, 789), Qt::UTC));
        }
    }
}

TEST_F(AfcListing, ExpandingTwiceKeepsOneCopyOfEachChild) {
    _FileItem media(nullptr, true, QStringLiteral("/"), QStringLiteral("Media"), true, true, false);
    // The same root is expanded twice. The second run must not append children that the first
    // already added.
    for (int run = 0; run < 2; ++run) {
        const workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
            return std::make_unique<IOSLoadFilesSysThread>(&connection, QList<_FileItem*>{&media}, f);
        });
        ASSERT_TRUE(out.succeeded);
        // The progress text names the nested folder, so expansion walks down the whole tree, not
        // just one level.
        EXPECT_TRUE(out.texts.contains(QStringLiteral("Loading:/DCIM/100APPLE")));
    }
    EXPECT_EQ(shape(&media), (QStringList{"a.txt@", "DCIM/@", " 100APPLE/@", "  p.jpg@"}));
}

TEST_F(AfcListing, AnAppsItemsCarryItsIdentifier) {
    AfcConnection app(kUdid);
    // Started with kApp, the connection serves the app's container rather than the media folder.
    app.start(kApp);
    _FileItem root(nullptr, true, QStringLiteral("/"), QStringLiteral("Notes"), false, true, false, kApp);
    const workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
        return std::make_unique<IOSLoadFilesSysThread>(&app, QList<_FileItem*>{&root}, f);
    });
    ASSERT_TRUE(out.succeeded);
    // Every node, nested ones included, carries kApp as its app id.
    EXPECT_EQ(shape(&root), (QStringList{"Documents/@" + kApp, " n.txt@" + kApp}));
}

TEST_F(AfcListing, RemovalTakesAFolderWithItsContent) {
    EXPECT_TRUE(removeAfcPathRecursively(connection, QStringLiteral("/DCIM")));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/DCIM")));
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/a.txt")));
    // A path that does not exist gives false rather than an exception.
    EXPECT_FALSE(removeAfcPathRecursively(connection, QStringLiteral("/missing")));
}

// A device naming entries that lead back up: the tree is walked once and a
// removal stays inside the folder it was asked for.
TEST_F(AfcListing, NamesThatClimbAreSkipped) {
    // Four extra names in 100APPLE's listing: "x/..", "x/../..", "../.." and an empty name. Each
    // would climb or repeat, so the expected tree is unchanged by them.
    for (const char* name : {"x/..", "x/../..", "../..", ""})
        afc->addListingName(QStringLiteral("/DCIM/100APPLE"), name);
    _FileItem media(nullptr, true, QStringLiteral("/"), QStringLiteral("Media"), true, true, false);
    const workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
        return std::make_unique<IOSLoadFilesSysThread>(&connection, QList<_FileItem*>{&media}, f);
    });
    ASSERT_TRUE(out.succeeded);
    EXPECT_EQ(shape(&media), (QStringList{"a.txt@", "DCIM/@", " 100APPLE/@", "  p.jpg@"}));

    EXPECT_TRUE(removeAfcPathRecursively(connection, QStringLiteral("/DCIM/100APPLE")));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/DCIM/100APPLE")));
    // Only the folder asked for goes. Its parent and siblings stay, despite the climbing names in
    // its listing.
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/DCIM")));
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/a.txt")));
}

// A folder or an entry the device cannot read fails the load, with the
// path escaped for the dialog, and the removal, instead of passing for an
// empty folder.
TEST_F(AfcListing, FailedListingsFailTheLoadAndTheRemoval) {
    // The folder name holds '<' and '&', so the error text must show it HTML-escaped
    // ("&lt;i&gt;x&amp;").
    write(QStringLiteral("/DCIM/<i>x&/q.jpg"), "q");
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* folder;  // the one whose reading fails
    };
    // Cumulative: 100APPLE is loaded before <i>x&.
    const Case cases[] = {
        {"listing", [&] { afc->failListing(QStringLiteral("/DCIM/<i>x&")); }, "/DCIM/<i>x&"},
        {"statOfAnEntry", [&] { afc->failStat(QStringLiteral("/DCIM/100APPLE/p.jpg")); }, "/DCIM/100APPLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are not reset between cases, which is why 100APPLE, loaded first, is the failing
        // folder in the second case.
        c.fail();
        const QString folder = QString::fromUtf8(c.folder);
        _FileItem media(nullptr, true, QStringLiteral("/"), QStringLiteral("Media"), true, true, false);
        const workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
            return std::make_unique<IOSLoadFilesSysThread>(&connection, QList<_FileItem*>{&media}, f);
        });
        EXPECT_FALSE(out.succeeded);
        ASSERT_EQ(out.boxes.size(), 1);
        EXPECT_TRUE(out.boxes[0].contains(QStringLiteral("read folder %1 failed.").arg(folder.toHtmlEscaped())))
            << out.boxes[0].toStdString();
        // Removal over an unreadable folder throws rather than returning false, so nothing under
        // it is taken.
        EXPECT_THROW(removeAfcPathRecursively(connection, folder), std::runtime_error);
    }
    // Both failed removals left every file in place.
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/DCIM/100APPLE/p.jpg")));
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/DCIM/<i>x&/q.jpg")));
}

// Folders that nest without end stop the walk with an error, not the stack.
TEST_F(AfcListing, DepthIsBounded) {
    // "/deep" plus kMaxFolderDepth - 2 "/d" parts. With the file, its path then has exactly
    // kMaxFolderDepth parts, the deepest that still lists.
    QString deep = QStringLiteral("/deep");
    for (qsizetype i = 2; i < kMaxFolderDepth; ++i)
        deep += QStringLiteral("/d");
    write(deep + QStringLiteral("/f"), "f");  // a file at the deepest level listed
    _FileItem top(nullptr, true, QStringLiteral("/deep"), QStringLiteral("deep"), true, true, true);
    workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
        return std::make_unique<IOSLoadFilesSysThread>(&connection, QList<_FileItem*>{&top}, f);
    });
    EXPECT_TRUE(out.succeeded);
    EXPECT_TRUE(removeAfcPathRecursively(connection, QStringLiteral("/deep")));

    // One more folder level takes the path past the limit, so both the load and the removal must
    // fail.
    write(deep + QStringLiteral("/d/f"), "f");
    // The children from the first run are dropped, so the second load starts from an empty top.
    qDeleteAll(top.children);
    top.children.clear();
    out = workerrun::run([&](ProgressForm* f) {
        return std::make_unique<IOSLoadFilesSysThread>(&connection, QList<_FileItem*>{&top}, f);
    });
    EXPECT_FALSE(out.succeeded);
    ASSERT_EQ(out.boxes.size(), 1);
    EXPECT_TRUE(out.boxes[0].contains(QStringLiteral("/d: folders nest deeper than 64 levels.")))
        << out.boxes[0].toStdString();
    EXPECT_THROW(removeAfcPathRecursively(connection, QStringLiteral("/deep")), std::runtime_error);
    // The throwing removal deleted nothing, not even the file beyond the limit.
    EXPECT_TRUE(QFile::exists(root() + deep + QStringLiteral("/d/f")));
}

}  // namespace
