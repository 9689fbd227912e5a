#pragma once
// The information page of a selected IOS device node: name, picture,
// facts and a link to its cache folder. It reads the record once, in its
// constructor, and keeps no pointer to it: the node may leave the tree while
// the page is on screen. No actions.
#include "ui/pagebase/AbsMainForm.h"
#include "shell/DeviceInfoGrid.h"

class IOSDevice;

class IOSDeviceInfoForm : public AbsMainForm {
    Q_OBJECT
public:
    IOSDeviceInfoForm(const IOSDevice* device, QWidget* parent = nullptr);

    deviceinfo::Parts parts;

protected slots:
    void openBackupFolder(const QString& path);
};
