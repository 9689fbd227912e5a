#include "MainWindowServices.h"

#include "android/workers/AndroidConnectWithUSBThread.h"
#include "shell/AndroidWIFIForm.h"
#include "ios/device/mobiledevice.h"
#include "shell/CountrySelForm.h"
#include "gui/ProgressForm.h"
#include "shell/MainWindow.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "ui/contacts/ContactsMainForm.h"
#include "ui/messages/SMSMainForm.h"
#include "ui/messages/CallHistoryMainForm.h"
#include "ui/media/MusicMainForm.h"
#include "ui/pim/FileSysMainForm.h"
#include "ui/media/PhotosMainForm.h"
#include "ui/media/PlaylistMainForm.h"
#include "ui/media/RecordingMainForm.h"
#include "ui/media/VoicemailMainForm.h"
#include "ui/pim/BookmarksMainForm.h"
#include "ui/pim/CalendarMainForm.h"
#include "ui/pim/NotesMainForm.h"
#include "ui/pagebase/RunWorker.h"

#include <QCoreApplication>

void fillDeviceServiceDefaults(MainWindowServices& services) {
    if (!services.connectAndroidUsb)
        services.connectAndroidUsb = [](const QString& serial, AndroidDevice& device, QWidget* parent) {
            ProgressForm form(QCoreApplication::translate("MainWindow", "IDS_CONNECTING_ANDROID_DEVICE"), parent);
            AndroidConnectWithUSBThread thread(serial, &form, parent);
            if (!runWorker(form, thread))
                return false;
            device = thread.device;
            return true;
        };
    if (!services.connectAndroidWifi)
        services.connectAndroidWifi = [](AndroidDevice& device, QWidget* parent) {
            AndroidWIFIForm form(parent);
            if (form.exec() != 1)
                return false;
            device = form.device;
            return true;
        };
    if (!services.iosSupportLoaded)
        services.iosSupportLoaded = [] { return mobiledevice_libraries_loaded(); };
    if (!services.subscribeIos)
        services.subscribeIos = mobiledevice_subscribe;
    if (!services.unsubscribeIos)
        services.unsubscribeIos = [] { mobiledevice_unsubscribe(); };
    if (!services.readIosValues)
        services.readIosValues = [](const QString& udid, const QStringList& keys) {
            QStringList texts;
            for (const CFType& value : mobiledevice_copy_values(udid, keys, QString()))
                texts << value.toString();
            return texts;
        };
    if (!services.quitApplication)
        services.quitApplication = [] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        };
    if (!services.chooseCountry)
        services.chooseCountry = [](QString& code, QWidget* parent) {
            CountrySelForm form(parent);
            if (form.exec() != QDialog::Accepted)
                return false;
            code = form.selectedCountryCode;
            return true;
        };
    if (!services.buildDataPage)
        services.buildDataPage = [](int type, AbsTreeItemModel::_ItemNode* node, MainWindow* window) -> AbsMainForm* {
            const PageSource source = window->pageSources().of(node);
            switch (type) {
            case NodeContacts:
                return new ContactsMainForm(source, window);
            case NodeMessages:
                return new SMSMainForm(source, window);
            case NodeCallHistory:
                return new CallHistoryMainForm(source, window);
            case NodePhotos:
            case NodeVideos:
                return new PhotosMainForm(type, source, window);
            case NodeFileSystem:
                return new FileSysMainForm(source, window);
            case NodePlaylists:
                return new PlaylistMainForm(source, window);
            case NodeRecordings:
                return new RecordingMainForm(source, window);
            case NodeVoicemail:
                return new VoicemailMainForm(source, window);
            case NodeMusic:
            case NodeRingtones:
                return new MusicMainForm(type, source, window);
            case NodeBookmarks:
                return new BookmarksMainForm(source, window);
            case NodeCalendar:
                return new CalendarMainForm(source, window);
            case NodeNotes:
                return new NotesMainForm(source, window);
            default:
                return nullptr;
            }
        };
}
