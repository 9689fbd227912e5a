// The per-run state of one device: load once per run, each kind on its own,
// and a fresh start after the caches were cleared.
#include "ui/pagebase/DeviceRunSession.h"

#include "ios/backup/BackupManifest.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceRunSession, ANewSessionHasNothingLoadedOrBackedUp) {
    const DeviceRunSession s;
    for (DeviceTreeNodeType kind : {NodeContacts, NodeMessages, NodeCallHistory, NodeVoicemail, NodeCalendar,
                                    NodeNotes, NodeBookmarks, NodeRecordings, NodePlaylists})
        EXPECT_TRUE(s.lastLoad(kind).isNull()) << kind;
    EXPECT_TRUE(s.backupTime.isNull());
    EXPECT_TRUE(s.manifestTime.isNull());
    EXPECT_TRUE(s.backupFolder.isEmpty());
    EXPECT_TRUE(s.backupManifest.isNull());
}

TEST(DeviceRunSession, LoadsUntilOneLoadSucceededThenNoMoreUntilForgotten) {
    DeviceRunSession s;
    QList<bool> outcomes = {false, true, true};
    int runs = 0;
    // The loader returns false, true, true in call order, then true for any later call, since
    // value() falls back to its default past the end; runs counts the calls that actually reached
    // it.
    const auto load = [&] { return outcomes.value(runs++, true); };

    EXPECT_FALSE(s.loadOnce(NodeCalendar, load)) << "a failed or cancelled load";
    EXPECT_TRUE(s.lastLoad(NodeCalendar).isNull());
    EXPECT_TRUE(s.loadOnce(NodeCalendar, load));
    EXPECT_TRUE(s.lastLoad(NodeCalendar).isValid());
    // runs is still 2 after this call, so a kind that loaded once in this run is not loaded again.
    EXPECT_TRUE(s.loadOnce(NodeCalendar, load)) << "loaded earlier in this run";
    EXPECT_EQ(runs, 2);

    EXPECT_TRUE(s.loadOnce(NodeNotes, load)) << "each kind loads on its own";
    EXPECT_EQ(runs, 3);

    // Clearing the loads makes calendar load again; the fourth call falls past outcomes and gets
    // the default true.
    s.forgetLoads();
    EXPECT_TRUE(s.lastLoad(NodeCalendar).isNull());
    EXPECT_TRUE(s.loadOnce(NodeCalendar, load));
    EXPECT_EQ(runs, 4);
}

}  // namespace
