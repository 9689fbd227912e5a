#pragma once
// How a page fills the cache store of a connected device, once per run (the
// device's session): a failed or cancelled load counts as not loaded, so it
// runs again at the next visit; later visits show the store as it stands.
// GUI thread only: the loads run under modal progress dialogs.
#include "android/AndroidDevice.h"
#include "gui/MessageBoxes.h"
#include "ios/device/IOSDevice.h"
#include "ui/pagebase/PageSource.h"
#include "ui/pagebase/RunWorker.h"

class AbsLocalDb;

// Deletes store's file, when there is one, so that a load from the device
// starts from an empty store; false after the error box when it cannot be.
bool emptyStore(AbsLocalDb& store);

// Loads kind of a connected phone or iOS device into store. A phone's store
// is emptied first and filled by an AndroidLoader under a dialog titled
// androidTitle; an iOS device's is filled by an IOSLoader under a dialog
// titled iosTitle, after the tip iosTip (rich text), shown at every visit.
// Nothing for any other source.
template <class AndroidLoader, class IOSLoader, class Store>
void loadDeviceStore(QWidget* page, const PageSource& source, DeviceTreeNodeType kind, Store& store,
                     const QString& androidTitle, const QString& iosTitle, const QString& iosTip) {
    if (!source.connected())
        return;
    if (AndroidDevice* phone = source.android()) {
        source.loadOnce(kind, [&] {
            return emptyStore(store) && runUnder<AndroidLoader>(androidTitle, page, phone, &store);
        });
    } else if (IOSDevice* iphone = source.ios()) {
        showInfoBox(BoxText::rich(iosTip));
        source.loadOnce(kind, [&] { return runUnder<IOSLoader>(iosTitle, page, iphone, &store); });
    }
}
