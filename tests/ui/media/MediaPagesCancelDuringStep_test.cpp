// The iPhone's media pages that read over its file service, against a slow
// device: Cancel while the device answers one step of the page's load lets
// that step end and asks the device nothing more, the dialog that comes back
// meanwhile says that it waits for the iPhone, and the page stays empty.
#include "ui/media/MusicMainForm.h"
#include "ui/media/PlaylistMainForm.h"
#include "ui/media/RecordingMainForm.h"

#include "CancelAtStep.h"
#include "ContactTestSupport.h"
#include "IPhonePageTest.h"

#include <functional>

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new contacttest::EnglishCatalogue);

struct PageCase {
    const char* name;
    const char* step;
    int nth;
    std::function<int(const PageSource&)> rowsShown;  // builds the page
};

class SlowIPhone : public IPhonePageTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SlowIPhone, CancelEndsTheStepAndAsksTheDeviceNothingMore) {
    const PageCase& c = GetParam();
    CancelAtStep cancel(*backend, kUdid, QLatin1String(c.step), c.nth);
    prompts.answer("ProgressForm", [&](QDialog& d) {
        cancel.watch(static_cast<ProgressForm&>(d));
        return d.exec();
    });
    EXPECT_EQ(c.rowsShown(sources.of(node)), 0);
    EXPECT_TRUE(cancel.onlyTheStepEnded()) << cancel.stepsAfter().join(u' ').toStdString();
    EXPECT_EQ(cancel.statusShownAgain, QStringLiteral("Waiting for the iPhone to finish its current step..."));
    EXPECT_FALSE(cancel.cancelEnabledShownAgain);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SlowIPhone,
    ::testing::Values(
        PageCase{"music", "connect", 1,
                 [](const PageSource& source) { return MusicMainForm(NodeMusic, source).model.rowCount(); }},
        PageCase{"ringtones", "startSession", 1,
                 [](const PageSource& source) { return MusicMainForm(NodeRingtones, source).model.rowCount(); }},
        PageCase{"playlists", "isPaired", 1,
                 [](const PageSource& source) { return PlaylistMainForm(source).model.rowCount(); }},
        PageCase{"voiceMemos", "startService", 1,
                 [](const PageSource& source) { return RecordingMainForm(source).model.rowCount(); }}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
