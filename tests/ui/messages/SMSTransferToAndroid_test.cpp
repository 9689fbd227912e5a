// The messages page's transfer to an Android phone against the simulated
// companion app: the target's messages loaded first once per run, the
// source phone never offered, a cancelled load ending the action.
#include "ui/messages/SMSMainForm.h"

#include "AndroidTestSupport.h"
#include "FakeSurface.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "SimCompanionApp.h"
#include "SimMessages.h"
#include "TestHelpers.h"
#include "android/AndroidDevice.h"
#include "shell/ItemModelMain.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(SmsTransferToAndroid, LoadsTheTargetOnceAndNeverOffersTheSource) {
    androidtest::useFreeServicePorts();
    SimCompanionApp sim(testutil::sourcePath("tools/android/sample"));
    const quint16 port = sim.start();
    ItemModelMain tree;
    auto phone = [&](const char* uid, const char* model) {
        AndroidDevice d;
        d.wifi = true;
        d.host = "127.0.0.1";
        d.port = port;
        d.uid = uid;
        d.manufacturer = "Sim";
        d.model = model;
        return tree.addAndroidDeviceNode(d);
    };
    auto* source = phone("sms-a2a-source", "Source");
    auto* targetNode = phone("sms-a2a-target", "Target");
    AndroidDevice& target = static_cast<_AndroidDeviceItemNode*>(targetNode)->device;
    MessageBoxRecorder boxes;
    PromptScript prompts;
    auto* surface = new FakeSurface;
    SMSMainForm page(source, tree.devicesRoot, nullptr, surface);
    surface->setParent(&page);
    ASSERT_FALSE(page.shownMessages().isEmpty());
    // The target holds another message than the source.
    sim.messages().setDump(SimMessageDump::of(
        {SimPhoneMessage::sms(1'600'000'000'000, 1, "+15550077", "Zoe", "only on the target", "", {})}, 10));

    QStringList offered;
    prompts.answer("DataSourceSelForm", [&](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>();
        offered.clear();
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        return int(QDialog::Accepted);
    });
    int progress = 0;
    bool cancelLoad = true;
    prompts.answer("ProgressForm", [&](QDialog& d) {
        ++progress;
        if (cancelLoad) {
            d.findChild<QPushButton*>("btnCancel")->click();
            return 0;
        }
        return d.exec();
    });

    // A cancelled load of the target ends the action.
    ASSERT_TRUE(page.runAction("miToolbarA2A"));
    EXPECT_EQ(offered, QStringList{"Sim Target"});
    EXPECT_EQ(progress, 1);
    EXPECT_FALSE(target.lastLoad[AndroidDevice::Messages].isValid());
    EXPECT_TRUE(sim.messages().received().isEmpty());

    // Loaded, then restored.
    cancelLoad = false;
    progress = 0;
    ASSERT_TRUE(page.runAction("miHandleDB2A"));
    EXPECT_EQ(progress, 2);
    EXPECT_TRUE(target.lastLoad[AndroidDevice::Messages].isValid());
    const qsizetype received = sim.messages().received().size();
    EXPECT_GT(received, 0);

    // Loaded in this run: the restore starts at once.
    progress = 0;
    ASSERT_TRUE(page.runAction("miHandleI2A"));
    EXPECT_EQ(progress, 1);
}

}  // namespace
