// The whole message road through the simulators: 10k messages loaded from the
// simulated phone, the simulated iPhone's 10k backed up by the fake backup
// tool, its message database copied out, both merged and restored onto it;
// beside storing the same 20k messages through ExportMessagesDb in the same
// run. Goal: the road takes at most three times the direct writes.
#include "android/AndroidDevice.h"
#include "android/workers/AndroidLoadMessagesThread.h"
#include "core/FileUtils.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgMessage.h"
#include "core/MsgStore.h"
#include "export/ExportMessagesDb.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/workers/ITunesCacheSMSThread.h"
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ios/backup/workers/IOSMobileRestoreThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/device/ImobiledeviceBackend.h"
#include "ios/device/mobiledevice.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/workers/IOS6RestoreMessagesThread.h"
#include "platform/VolumeProvider.h"
#include "gui/ProgressForm.h"
#include "tools/ios/SimIPhone.h"

#include "SimCompanionApp.h"
#include "SimMessages.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <deque>

namespace {

constexpr int kEach = 10000;
constexpr int kPeople = 100;
constexpr qint64 kFirstMs = 1357000000000;
const QString kUdid = QStringLiteral("5a3c0e7d1f2b4c6d8e9fa0b1c2d3e4f5a6b7c8d9");

// Half the correspondents are known to both phones.
QString person(int i, int phone) { return QStringLiteral("+1555%1").arg(i % kPeople + phone * kPeople / 2, 7, 10, QLatin1Char('0')); }
// The text is unique per message and phone, so no message of one phone repeats a text of the
// other.
QString text(int i, int phone) { return QStringLiteral("Message %1 of phone %2, see you soon").arg(i).arg(phone); }
// Messages are one minute apart, and phone 1 is offset by 30 s, so the two phones interleave:
// phone 0 at 0, 60, 120 s and phone 1 at 30, 90 s.
qint64 ms(int i, int phone) { return kFirstMs + qint64(i) * 60000 + phone * 30000; }

// The messages of one phone as the message writer takes them.
struct Messages {
    // The deques keep element addresses stable as more elements are emplaced; the chats and
    // messages hold raw pointers into them, so a Messages object must stay alive while its list is
    // in use.
    std::deque<_MsgHandle> handles;
    std::deque<_MsgChat> chats;
    QList<_MsgMessage> list;
    explicit Messages(int phone) {
        for (int p = 0; p < kPeople; ++p) {
            _MsgHandle& h = handles.emplace_back();
            // person() offsets phone 1 by 50, so phone 0 writes to 0..99 and phone 1 to 50..149,
            // and the numbers 50..99 appear on both phones.
            h.id = person(p, phone);
            h.service = QStringLiteral("SMS");
            _MsgChat& c = chats.emplace_back();
            c.guid = QStringLiteral("SMS;-;") + h.id;
            c.service_name = QStringLiteral("SMS");
            c.chat_identifier = h.id;
            c.participants.insert(h.id, &h);
        }
        for (int i = 0; i < kEach; ++i) {
            _MsgMessage m;
            // Message i goes to correspondent i%100, using the same index into the handles and the
            // chats.
            m.handle = &handles[i % kPeople];
            m.chat = &chats[i % kPeople];
            m.service = QStringLiteral("SMS");
            // Converted from milliseconds to seconds, shifted by kMsgEpochOffset, and stored in
            // all three date fields.
            m.date = m.date_read = m.date_delivered = int(ms(i, phone) / 1000 - kMsgEpochOffset);
            m.is_from_me = i % 2;
            m.text = text(i, phone);
            // The guid is derived from logicHash, so it must be set after the fields above it; the
            // same message gets the same guid on every run.
            m.guid = guidFromBytes(m.logicHash().toUtf8());
            list << m;
        }
    }
};

// Removes the file-relay tree the writer writes into, so each call starts with no database; all
// lists go through one begin/end, in the given order.
void writeAll(const QDir& folder, const QList<const QList<_MsgMessage>*>& lists) {
    removeDirRecursively(folder.filePath(QStringLiteral("file-relay")));
    ExportMessagesDb writer(folder, QStringLiteral("310"));
    writer.begin();
    for (const QList<_MsgMessage>* list : lists)
        for (const _MsgMessage& m : *list)
            writer.write(m);
    writer.end();
}

class OneVolume final : public VolumeProvider {
public:
    QString root;
    QList<Volume> localWritableVolumes() const override { return {{root, 100}}; }
};

// Processing events after the wait delivers the thread's queued reports to the form before its
// result is read; success requires a result of 1 and no cancellation.
bool runThread(ProgressForm& form, QThread& thread) {
    thread.start();
    thread.wait();
    QCoreApplication::processEvents();  // the dialog's queued reports
    return form.result() == 1 && !form.cancelled();
}

// Both simulated phones and the fake tool's state, set up once.
struct Road {
    QTemporaryDir tmp;
    SimCompanionApp sim;
    AndroidDevice phone;
    IOSDevice iphone;
    std::unique_ptr<SimIPhone> iphoneSim;
    OneVolume volume;
    // The iPhone's message database as first written, kept so that every run can start from it
    // again.
    QByteArray iphoneDb;

    // The simulated phone serves phone 0's messages, and phone 1's messages are written through
    // ExportMessagesDb and read back as bytes. The environment variables are set before the
    // simulated iPhone and the device backend are created, so both see them.
    Road() {
        QList<SimPhoneMessage> dump;
        for (int i = 0; i < kEach; ++i)
            dump << SimPhoneMessage::sms(ms(i, 0), i % 2 ? 2 : 1, person(i, 0), {}, text(i, 0));
        sim.messages().setDump(SimMessageDump::of(dump, 500));
        phone.wifi = true;
        phone.host = QStringLiteral("127.0.0.1");
        phone.port = sim.start();
        phone.uid = QStringLiteral("bench-phone");
        phone.mmc = QStringLiteral("310");

        const QString state = tmp.filePath(QStringLiteral("backup-tool"));
        Messages own(1);
        writeAll(QDir(tmp.filePath(QStringLiteral("iphone"))), {&own.list});
        QFile db(tmp.filePath(QStringLiteral("iphone/file-relay/var/mobile/Library/SMS/sms.db")));
        db.open(QIODevice::ReadOnly);
        iphoneDb = db.readAll();
        // Must follow the read of iphoneDb, whose bytes it writes out.
        resetIphone();
        qputenv("QUILLOBARTE_BACKUP_TOOL", QV_FAKE_BACKUP_TOOL);
        qputenv("QUILLOBARTE_FAKE_BACKUP_STATE", state.toUtf8());
        iphoneSim = std::make_unique<SimIPhone>(state, kUdid);
        qputenv("USBMUXD_SOCKET_ADDRESS", iphoneSim->socketAddress());
        mobiledevice_install_backend(std::make_shared<ImobiledeviceBackend>());
        QString message;
        mobiledevice_load_libraries(message);
        iphone.device = iphone.uniqueDeviceId = kUdid;
        iphone.productType = QStringLiteral("iPhone7,2");
        iphone.productVersion = QStringLiteral("8.4");
        iphone.mobileCountryCode = QStringLiteral("310");
        QDir().mkpath(tmp.filePath(QStringLiteral("volume")));
        volume.root = tmp.filePath(QStringLiteral("volume"));
        // A process-wide setting, undone in the destructor.
        setVolumeProvider(&volume);
    }
    ~Road() {
        setVolumeProvider(nullptr);
        mobiledevice_install_backend(nullptr);
    }
    // Wipes the backup tool's devices folder and writes the pristine database back at the device's
    // SMS path, so each run starts with the iPhone holding only its own messages.
    void resetIphone() {
        const QString path = tmp.filePath(QStringLiteral("backup-tool/devices/") + kUdid +
                                          QStringLiteral("/HomeDomain/Library/SMS/sms.db"));
        removeDirRecursively(tmp.filePath(QStringLiteral("backup-tool/devices")));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(iphoneDb);
    }

    // The steps run in order: load from the phone, read its cache, back up the iPhone, read the
    // manifest, copy the message database out, merge, restore. The first failing step returns
    // false. Each step's form and thread are scoped, so they are destroyed before the next step
    // starts.
    bool run() {
        {
            ProgressForm form(QString{});
            AndroidLoadMessagesThread load(&phone, &form, nullptr);
            if (!runThread(form, load))
                return false;
        }
        IOS6MessageDb phoneDb(phone.cacheDir(), phone.mmc, false);
        QSharedPointer<_MsgStore> store(new _MsgStore);
        phoneDb.messages(store, 0);
        // These pointers point into store, which lives until run returns and so stays valid
        // through the merge.
        const QList<_MsgMessage*> chosen = allMessages(store);
        QDir root;
        {
            ProgressForm form(QString{});
            IOSMobileBackupThread backup(&iphone, &form, nullptr);
            if (!runThread(form, backup))
                return false;
            // Read before the thread is destroyed at the end of this scope.
            root = backup.rootDir();
        }
        BackupManifest manifest(root.filePath(kUdid));
        manifest.readManifestPlist();
        manifest.load();
        QDir cache;
        {
            ProgressForm form(QString{});
            ITunesCacheSMSThread copy(&manifest, QDir(tmp.filePath(QStringLiteral("itunes-cache"))), &form, nullptr);
            if (!runThread(form, copy))
                return false;
            cache = copy.cacheDir();
        }
        {
            IOS6MessageDb cached(cache, iphone.mobileCountryCode, false);
            ProgressForm form(QString{});
            IOS6RestoreMessagesThread merge(iphone.mobileCountryCode, &chosen, &cached, manifest.folder(), &form, nullptr);
            // The merge must report exactly kEach restored messages, meaning every message loaded
            // from the phone.
            if (!runThread(form, merge) || merge.restoredCount != kEach)
                return false;
        }
        ProgressForm form(QString{});
        IOSMobileRestoreThread restore(&iphone, root, &form, nullptr);
        return runThread(form, restore);
    }
};

// The Road is set up once. Before each run, with the timing paused, the iPhone database, the phone
// cache, the copied cache and the volume are reset, and a leftover marker file is removed.
void BM_MessageRoadThroughTheSimulators(benchmark::State& state) {
    Road road;
    for (auto _ : state) {
        state.PauseTiming();
        road.resetIphone();
        removeDirRecursively(road.phone.cacheDir().absolutePath());
        removeDirRecursively(road.tmp.filePath(QStringLiteral("itunes-cache")));
        removeDirRecursively(road.tmp.filePath(QStringLiteral("volume")));
        QDir().mkpath(road.tmp.filePath(QStringLiteral("volume")));
        QFile::remove(appDataDir().absoluteFilePath(QStringLiteral("__quillobarte_iosbk_temp.path")));
        state.ResumeTiming();
        if (!road.run())
            state.SkipWithError("the road failed");
    }
    // Counts both phones' messages, 20k per iteration.
    state.SetItemsProcessed(state.iterations() * 2 * kEach);
}
BENCHMARK(BM_MessageRoadThroughTheSimulators)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Both message sets are built outside the loop and written together in one writeAll, matching the
// 20k messages the road carries.
void BM_StoreTheSameThroughExportMessagesDb(benchmark::State& state) {
    const Messages phone(0);
    const Messages iphone(1);
    QTemporaryDir dir;
    for (auto _ : state)
        writeAll(QDir(dir.path()), {&phone.list, &iphone.list});
    state.SetItemsProcessed(state.iterations() * 2 * kEach);
}
BENCHMARK(BM_StoreTheSameThroughExportMessagesDb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The caches lie in the data root: keep them out of the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    // Set before QApplication is constructed, so the application can start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
