#pragma once
// Makes a progress dialog's Cancel reach a worker's device waits: while the
// scope lives on the worker's thread, the dialog's finish with 0 shuts down
// every service connection that thread has opened or opens (ServiceAbort),
// so a receive blocked on a silent device returns at once; the device layer
// then throws the integer -1, the worker's cancel, instead of an error, and
// starts no further connection, session or service (mobiledevice.h), so the
// run ends with the device step under way. Every run that holds one must
// catch that integer. While that step ends, the dialog that shows again says
// that it waits for the iPhone.
#include "ios/device/ServiceAbort.h"
#include "gui/ProgressForm.h"

#include <QCoreApplication>

class DeviceCancelScope {
public:
    explicit DeviceCancelScope(ProgressForm* form)
        : hook_(form, [this] { abort_.trigger(); },
                QCoreApplication::translate("DeviceCancelScope", "Waiting for the iPhone to finish its current step...")) {}

private:
    ServiceAbort abort_;  // declared first: the hook that triggers it goes before it
    ProgressForm::CancelHook hook_;
};
