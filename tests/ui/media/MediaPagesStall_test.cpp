// The iPhone's media pages that copy a database over the file service, against
// a service that stops answering: the window keeps turning, Cancel ends the
// copy and the page stays empty. (The music page has its own.)
#include "ui/media/PlaylistMainForm.h"
#include "ui/media/RecordingMainForm.h"

#include "ContactTestSupport.h"
#include "IPhonePageTest.h"
#include "tests/shell/StallCancel.h"

#include <memory>

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new contacttest::EnglishCatalogue);

class StalledIPhone : public IPhonePageTest {};

TEST_F(StalledIPhone, CancelEndsTheCopyOfEachMediaPage) {
    struct Case {
        const char* name;
        std::function<int(ItemModelMain&, AbsTreeItemModel::_ItemNode*)> rowsShown;  // builds the page
    };
    const QList<Case> cases = {
        {"playlists",
         [](ItemModelMain& tree, AbsTreeItemModel::_ItemNode* node) {
             return PlaylistMainForm(node, tree.devicesRoot).model.rowCount();
         }},
        {"voice memos",
         [](ItemModelMain& tree, AbsTreeItemModel::_ItemNode* node) {
             return RecordingMainForm(node, tree.devicesRoot).model.rowCount();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stallcancel::Outcome out;
        prompts.answer("ProgressForm", [&](QDialog& d) {
            return stallcancel::execCancellingWhenStalled(
                d, [this] { return afc->stall.state() == FakeStall::Stalling; }, out);
        });
        afc->stall.armed = true;
        EXPECT_EQ(c.rowsShown(tree, node), 0);
        afc->stall.armed = false;
        stallcancel::expectPageCancelledDuringStall(out, [this] { return afc->stall.state() == FakeStall::ClientLeft; });
    }
}

}  // namespace
