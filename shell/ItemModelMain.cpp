#include "ItemModelMain.h"

#include "gui/ModelIcons.h"

#include <QSize>

namespace {

const char* iconName(int type) {
    switch (type) {
    case NodeDevices: return "devices.png";
    case NodeLocalDatabases: return "databases.png";
    case NodeIOSDevice: return "iphone.png";
    case NodeAndroidDevice: return "android.png";
    case NodeLocalDatabase: return "database.png";
    case NodeMessages: return "sms.png";
    case NodeContacts: return "contacts.png";
    case NodeVoicemail: return "voicemail.png";
    case NodeCalendar: return "calendar.png";
    case NodeNotes: return "notes.png";
    case NodeCallHistory: return "call.png";
    case NodeRecordings: return "recording.png";
    case NodeBookmarks: return "bookmark.png";
    case NodeFileSystem: return "filesys.png";
    case NodePhotos: return "photo.png";
    case NodeVideos: return "video.png";
    case NodeMusic: return "music.png";
    case NodePlaylists: return "playlist.png";
    case NodeRingtones: return "ringtone.png";
    }
    return nullptr;
}

struct Kind {
    DeviceTreeNodeType type;
    const char* text;
};

constexpr Kind kAndroidKinds[] = {
    {NodePhotos, QT_TRANSLATE_NOOP("ItemModelMain", "Photos")},
    {NodeMusic, QT_TRANSLATE_NOOP("ItemModelMain", "Music")},
    {NodeVideos, QT_TRANSLATE_NOOP("ItemModelMain", "Videos")},
    {NodePlaylists, QT_TRANSLATE_NOOP("ItemModelMain", "Playlists")},
    {NodeMessages, QT_TRANSLATE_NOOP("ItemModelMain", "Messages")},
    {NodeContacts, QT_TRANSLATE_NOOP("ItemModelMain", "Contacts")},
    {NodeCalendar, QT_TRANSLATE_NOOP("ItemModelMain", "Calendar")},
    {NodeCallHistory, QT_TRANSLATE_NOOP("ItemModelMain", "Call History")},
    {NodeBookmarks, QT_TRANSLATE_NOOP("ItemModelMain", "Bookmarks")},
    {NodeRingtones, QT_TRANSLATE_NOOP("ItemModelMain", "Ringtones")},
    {NodeFileSystem, QT_TRANSLATE_NOOP("ItemModelMain", "File System")},
};

constexpr Kind kIOSKinds[] = {
    {NodePhotos, QT_TRANSLATE_NOOP("ItemModelMain", "Photos")},
    {NodeMusic, QT_TRANSLATE_NOOP("ItemModelMain", "Music")},
    {NodeVideos, QT_TRANSLATE_NOOP("ItemModelMain", "Videos")},
    {NodePlaylists, QT_TRANSLATE_NOOP("ItemModelMain", "Playlists")},
    {NodeMessages, QT_TRANSLATE_NOOP("ItemModelMain", "Messages")},
    {NodeContacts, QT_TRANSLATE_NOOP("ItemModelMain", "Contacts")},
    {NodeVoicemail, QT_TRANSLATE_NOOP("ItemModelMain", "Voicemail")},
    {NodeCalendar, QT_TRANSLATE_NOOP("ItemModelMain", "Calendar")},
    {NodeNotes, QT_TRANSLATE_NOOP("ItemModelMain", "Notes")},
    {NodeCallHistory, QT_TRANSLATE_NOOP("ItemModelMain", "Call History")},
    {NodeRecordings, QT_TRANSLATE_NOOP("ItemModelMain", "Recordings")},
    {NodeBookmarks, QT_TRANSLATE_NOOP("ItemModelMain", "Bookmarks")},
    {NodeRingtones, QT_TRANSLATE_NOOP("ItemModelMain", "Ringtones")},
    {NodeFileSystem, QT_TRANSLATE_NOOP("ItemModelMain", "File System")},
};

}  // namespace

ItemModelMain::ItemModelMain(QObject* parent) : AbsTreeItemModel(parent) {
    devicesRoot = new _RootDeviceItemNode(tr("IDS_ROOT_DEVICE"));
    roots.append(devicesRoot);
    localDbRoot = new _ItemNode(NodeLocalDatabases, tr("IDS_ROOT_LOCALDB"), nullptr);
    roots.append(localDbRoot);
}

QVariant ItemModelMain::data(const QModelIndex& index, int role) const {
    const _ItemNode* node = cellNode(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node->text;
    case Qt::DecorationRole:
        if (const char* name = iconName(node->type))
            return rowIcon(icons::path(name));
        return {};
    case Qt::SizeHintRole:
        return QSize(0, 25);
    default:
        return {};
    }
}

_AndroidDeviceItemNode* ItemModelMain::addAndroidDeviceNode(const AndroidDevice& device) {
    auto* node = new _AndroidDeviceItemNode(device, devicesRoot);
    appendRow(devicesRoot, node);
    return node;
}

_IOSDeviceItemNode* ItemModelMain::addIOSDeviceNode(const IOSDevice& device) {
    auto* node = new _IOSDeviceItemNode(device, devicesRoot);
    appendRow(devicesRoot, node);
    return node;
}

namespace {

template <std::size_t N>
QList<AbsTreeItemModel::_ItemNode*> kindNodes(const Kind (&kinds)[N], AbsTreeItemModel::_ItemNode* parent) {
    QList<AbsTreeItemModel::_ItemNode*> nodes;
    for (const Kind& k : kinds)
        nodes << new AbsTreeItemModel::_ItemNode(k.type, ItemModelMain::tr(k.text), parent);
    return nodes;
}

}  // namespace

void ItemModelMain::addAndroidKindNodes(_ItemNode* deviceNode) {
    if (deviceNode && deviceNode->children.isEmpty())
        appendRows(deviceNode, kindNodes(kAndroidKinds, deviceNode));
}

void ItemModelMain::addIOSKindNodes(_ItemNode* deviceNode) {
    if (deviceNode && deviceNode->children.isEmpty())
        appendRows(deviceNode, kindNodes(kIOSKinds, deviceNode));
}

_LocalDbItemNode* ItemModelMain::addLocalDbNode(const QDir& dir, const LocalDbCounts& counts) {
    auto* node = new _LocalDbItemNode(dir, counts, localDbRoot);
    appendRow(localDbRoot, node);
    return node;
}

void ItemModelMain::refreshLocalDbKindNodes(_LocalDbItemNode* node) {
    if (!node)
        return;
    removeChildren(node);
    const LocalDbCounts& c = node->counts;
    const struct {
        DeviceTreeNodeType type;
        const char* text;
        qint64 count;
    } kinds[] = {
        {NodeMessages, "SMS(%1)", c[CountMessages]},         {NodeContacts, "Contacts(%1)", c[CountContacts]},
        {NodeCalendar, "Calendar(%1)", c[CountEvents]},      {NodeCallHistory, "Call History(%1)", c[CountCalls]},
        {NodeNotes, "Notes(%1)", c[CountNotes]},             {NodeBookmarks, "Bookmarks(%1)", c[CountBookmarks]},
        {NodePlaylists, "Playlists(%1)", c[CountPlaylists]},
    };
    QList<_ItemNode*> nodes;
    for (const auto& k : kinds)
        nodes << new _ItemNode(k.type, QString::fromLatin1(k.text).arg(k.count), node);
    appendRows(node, nodes);
}
