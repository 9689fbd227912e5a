#pragma once
// The information page of a selected Android device node: name, picture,
// facts and a link to its cache folder. It reads the record once, in its
// constructor, and keeps no pointer to it: the node may leave the tree while
// the page is on screen. No actions.
#include "ui/pagebase/AbsMainForm.h"
#include "shell/DeviceInfoGrid.h"

class AndroidDevice;

class AndroidDeviceInfoForm : public AbsMainForm {
    Q_OBJECT
public:
    AndroidDeviceInfoForm(const AndroidDevice* device, QWidget* parent = nullptr);

    deviceinfo::Parts parts;

protected slots:
    void openBackupFolder(const QString& path);
};
