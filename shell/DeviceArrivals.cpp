#include "DeviceArrivals.h"

#include "android/AdbDevice.h"
#include "android/AndroidDevice.h"
#include "core/FileUtils.h"
#include "ios/device/IOSDevice.h"
#include "localdb/CountryLibDb.h"
#include "shell/ItemModelMain.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/Prompts.h"

#include <QCoreApplication>
#include <QDebug>

#include <exception>
#include <memory>
#include <optional>

namespace {

// The device values an arrival reads, in this order.
const QStringList& iosKeys() {
    static const QStringList keys = {QStringLiteral("UniqueDeviceID"),
                                     QStringLiteral("DeviceName"),
                                     QStringLiteral("ProductVersion"),
                                     QStringLiteral("ProductType"),
                                     QStringLiteral("InternationalMobileEquipmentIdentity"),
                                     QStringLiteral("SerialNumber"),
                                     QStringLiteral("MobileSubscriberCountryCode")};
    return keys;
}

AndroidDevice& androidRecord(DeviceArrivals::Node* node) {
    return static_cast<_AndroidDeviceItemNode*>(node)->device;
}
IOSDevice& iosRecord(DeviceArrivals::Node* node) {
    return static_cast<_IOSDeviceItemNode*>(node)->device;
}

}  // namespace

// What the worker read: the values in key order, or why it could not.
struct DeviceArrivals::IosValues {
    QStringList values;
    std::optional<BoxText> failure;
};

DeviceArrivals::DeviceArrivals(QWidget* window, ItemModelMain* model, MyTreeView* tree, MainWindowServices& services,
                               std::function<void(Node*)> removeNode,
                               std::function<void(std::function<void()>)> deviceEvent)
    : window_(window), model_(model), tree_(tree), services_(services), removeNode_(std::move(removeNode)),
      deviceEvent_(std::move(deviceEvent)) {}

void DeviceArrivals::androidArrived(const AdbDevice& dev) {
    if (!dev.isReady()) {
        showWarningBox(QStringLiteral("Can't connect to your Android Phone.\n\n") +
                       QStringLiteral("Please try the following:\n\n") +
                       QStringLiteral("1 If you are presented with the pop up to allow debugging with the computer on "
                                      "your Android device screen. Please simply check \"Always allow from this "
                                      "computer\" and then click \"OK\" to finish.\n\n") +
                       QStringLiteral("2 Re-enable USB debugging on your Android Phone.\n\n") +
                       QStringLiteral("3 Restart your Android Phone.\n\n") + QStringLiteral("Error:") + dev.line);
    }
    AndroidDevice device;
    if (!services_.connectAndroidUsb || !services_.connectAndroidUsb(dev.serial, device, window_))
        return;
    ensureCountryCode(device.mmc, device.displayName());
    addAndroidDevice(device);
}

void DeviceArrivals::androidLeft(const QString& deviceId) {
    for (Node* child : model_->devicesRoot->children) {
        if (child->type == NodeAndroidDevice && androidRecord(child).deviceId() == deviceId) {
            removeNode_(child);
            return;
        }
    }
}

void DeviceArrivals::connectWifi() {
    AndroidDevice device;
    if (!services_.connectAndroidWifi || !services_.connectAndroidWifi(device, window_))
        return;
    ensureCountryCode(device.mmc, device.displayName());
    addAndroidDevice(device);
}

void DeviceArrivals::iosArrived(const QString& udid) {
    const quint64 arrival = ++lastArrival_;
    iosReads_.insert(udid, arrival);
    auto read = std::make_shared<IosValues>();
    runDetached(
        [read, udid, readValues = services_.readIosValues] {
            try {
                read->values = readValues(udid, iosKeys());
            } catch (const std::exception& e) {
                read->failure = e;
            }
        },
        window_,
        [this, udid, arrival, read] {
            deviceEvent_([this, udid, arrival, read] { addReadIOSDevice(udid, arrival, *read); });
        });
}

void DeviceArrivals::addReadIOSDevice(const QString& udid, quint64 arrival, const IosValues& read) {
    // Left, or arrived once more, while it was read: this reading is stale.
    if (iosReads_.value(udid) != arrival)
        return;
    iosReads_.remove(udid);
    if (read.failure) {
        showErrorBox(*read.failure);
        return;
    }
    const auto value = [&read](int i) { return i < read.values.size() ? read.values[i] : QString(); };
    IOSDevice dev;
    dev.device = udid;
    dev.uniqueDeviceId = value(0);
    dev.deviceName = value(1);
    dev.productVersion = value(2);
    dev.productType = value(3);
    dev.imei = value(4);
    dev.serialNumber = value(5);
    dev.mobileCountryCode = value(6);
    // The id names the device's cache folder: it must stay inside "ios_cache".
    if (dev.uniqueDeviceId.isEmpty())
        dev.uniqueDeviceId = cacheFolderName(udid);
    dev.uniqueDeviceId = cacheFolderName(dev.uniqueDeviceId);
    ensureCountryCode(dev.mobileCountryCode, dev.deviceName);
    addIOSDevice(dev);
    // After the node, and not modal: the device is in the tree while the
    // note is read, also when it comes back after each restore of a transfer.
    showNote(tr("IDS_IPHONE_CONNECTIONS_CONTACTS_SYNC_TIPS"), window_);
}

void DeviceArrivals::iosLeft(const QString& udid) {
    iosReads_.remove(udid);
    for (Node* child : model_->devicesRoot->children) {
        // Offline devices have no device of the library and never match.
        if (child->type == NodeIOSDevice && iosRecord(child).isConnected() && iosRecord(child).device == udid) {
            removeNode_(child);
            return;
        }
    }
}

void DeviceArrivals::ensureCountryCode(QString& mcc, const QString& deviceName) {
    if (!mcc.isEmpty()) {
        try {
            CountryLibDb lib{QString()};
            bool found = false;
            lib.findByMcc(mcc, &found);
            if (found)
                return;
        } catch (const std::exception& e) {
            qWarning() << "country library:" << e.what();
            return;  // the device's code stands
        }
    } else {
        QString text = tr("IDS_ANDROID_%1_CANT_READ_MMC_NUMBER");
        if (text.contains(QLatin1String("%1")))
            text = text.arg(deviceName);
        showInfoBox(text);
    }
    QString code;
    if (services_.chooseCountry(code, window_))
        mcc = code;
}

void DeviceArrivals::addAndroidDevice(const AndroidDevice& device) {
    for (Node* child : model_->devicesRoot->children) {
        if (child->type == NodeAndroidDevice && !device.uid.isEmpty() && androidRecord(child).uid == device.uid) {
            removeNode_(child);
            break;
        }
    }
    Node* node = model_->addAndroidDeviceNode(device);
    model_->addAndroidKindNodes(node);
    selectNewDeviceNode(node);
}

void DeviceArrivals::addIOSDevice(const IOSDevice& device) {
    for (Node* child : model_->devicesRoot->children) {
        if (child->type == NodeIOSDevice && !device.uniqueDeviceId.isEmpty() &&
            iosRecord(child).uniqueDeviceId == device.uniqueDeviceId) {
            removeNode_(child);
            break;
        }
    }
    Node* node = model_->addIOSDeviceNode(device);
    model_->addIOSKindNodes(node);
    selectNewDeviceNode(node);
}

void DeviceArrivals::selectNewDeviceNode(Node* node) {
    tree_->expand(model_->indexOfNode(model_->devicesRoot));
    const QModelIndex index = model_->indexOfNode(node);
    tree_->setCurrentIndex(index);
    tree_->expand(index);
}
