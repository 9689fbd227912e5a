#pragma once
// A page test on a connected iPhone: the fake device with its file service
// over a temporary folder (AfcFixture), its node in the device tree, and the
// message boxes and prompts answered as scripted.
#include "AfcFixture.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "ios/device/IOSDevice.h"
#include "shell/ItemModelMain.h"

class IPhonePageTest : public AfcFixture {
protected:
    void SetUp() override {
        AfcFixture::SetUp();
        IOSDevice d;
        d.device = kUdid;
        d.uniqueDeviceId = kUdid;
        node = tree.addIOSDeviceNode(d);
    }
    ItemModelMain tree;
    AbsTreeItemModel::_ItemNode* node = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
};
