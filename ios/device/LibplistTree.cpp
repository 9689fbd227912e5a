#include "LibplistTree.h"

#include "PlistReader.h"
#include "PlistScalars.h"

#include <plist/plist.h>

#include <vector>

namespace libplisttree {

namespace {

plist_t scalarNode(const PlistValue& v) {
    switch (v.kind()) {
    case PlistKind::Boolean:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case PlistKind::Integer:
        return plistIntegerNode(v.toUInt(), v.isWide());
    case PlistKind::Real:
        return plist_new_real(v.toDouble());
    case PlistKind::Date:
        return plistDateNode(v.toDouble());
    case PlistKind::Uid:
        return plist_new_uid(v.toUInt());
    case PlistKind::Data:
        return plist_new_data(v.bytes().data(), uint64_t(v.bytes().size()));
    case PlistKind::String:
        return plist_new_string(v.bytes().data());
    case PlistKind::Key: {
        plist_t key = plist_new_string("");
        plist_set_key_val(key, v.bytes().data());  // turns the string node into a key node
        return key;
    }
    case PlistKind::Array:
        return plist_new_array();
    case PlistKind::Dictionary:
        return plist_new_dict();
    }
    return nullptr;
}

}  // namespace

void* nodeOf(const PlistValue* value) {
    if (!value)
        return nullptr;
    plist_t root = scalarNode(*value);
    // Containers and their nodes, filled one at a time: trees nest deeper than the stack allows.
    std::vector<std::pair<const PlistValue*, plist_t>> pending;
    if (value->isContainer())
        pending.emplace_back(value, root);
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (qsizetype i = 0; i < from->count(); ++i) {
            const PlistValue* item = from->at(i);
            plist_t node = scalarNode(*item);
            if (item->isContainer())
                pending.emplace_back(item, node);
            if (from->kind() == PlistKind::Array)
                plist_array_append_item(to, node);
            else
                plist_dict_set_item(to, from->keyAt(i).data(), node);
        }
    }
    return root;
}

PlistRef treeOf(const void* node, const QString& source) {
    if (!node)
        return {};
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(const_cast<plist_t>(node), &bytes, &length);
    PlistRef tree = plistParsed(QByteArrayView(bytes, qsizetype(length)), source);
    plist_to_bin_free(bytes);
    return tree;
}

QByteArray written(const PlistValue* value, bool xml) {
    if (!value || value->kind() == PlistKind::Key)
        return {};
    plist_t node = nodeOf(value);
    const QByteArray out = bytesOf(node, xml);
    plist_free(node);
    return out;
}

QByteArray bytesOf(const void* node, bool xml) {
    char* buf = nullptr;
    uint32_t length = 0;
    if (xml)
        plist_to_xml(const_cast<plist_t>(node), &buf, &length);
    else
        plist_to_bin(const_cast<plist_t>(node), &buf, &length);
    QByteArray out = buf ? QByteArray(buf, qsizetype(length)) : QByteArray();
    if (xml)
        plist_to_xml_free(buf);
    else
        plist_to_bin_free(buf);
    return out;
}

}  // namespace libplisttree
