#include "PlistText.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <plist/plist.h>

namespace {

QByteArray beforeNul(QByteArray bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

// libplist offers no length-aware read of a key, but its binary writer uses
// the key's full length: write the lone key node and read the one string
// object back ("bplist00", then a marker 0x5N ASCII or 0x6N UTF-16 big endian,
// N the count or 0xF followed by an integer object with the count).
QByteArray keyBytes(plist_t key) {
    char* buf = nullptr;
    uint32_t len = 0;
    plist_to_bin(key, &buf, &len);
    const QByteArray bin = buf ? QByteArray(buf, qsizetype(len)) : QByteArray();
    plist_to_bin_free(buf);

    qsizetype pos = 8;
    if (bin.size() <= pos)
        return {};
    const quint8 marker = quint8(bin[pos++]);
    const quint8 kind = marker >> 4;
    quint64 count = marker & 0x0F;
    if (count == 0x0F) {
        if (pos >= bin.size() || (quint8(bin[pos]) >> 4) != 0x1)
            return {};
        const int width = 1 << (quint8(bin[pos++]) & 0x0F);
        if (width > 8 || pos + width > bin.size())
            return {};
        count = 0;
        for (int i = 0; i < width; ++i)
            count = (count << 8) | quint8(bin[pos++]);
    }
    const quint64 available = quint64(bin.size() - pos);
    if (kind == 0x5 && count <= available)
        return bin.mid(pos, qsizetype(count));
    if (kind == 0x6 && count <= available / 2) {
        QString text(qsizetype(count), Qt::Uninitialized);
        for (qsizetype i = 0; i < qsizetype(count); ++i)
            text[i] = QChar(qFromBigEndian<quint16>(bin.constData() + pos + 2 * i));
        return text.toUtf8();
    }
    return {};
}

// Whether every string and key of the tree is free of NULs.
bool isWhole(plist_t root) {
    QList<plist_t> stack{root};
    while (!stack.isEmpty()) {
        plist_t n = stack.takeLast();
        switch (plist_get_node_type(n)) {
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(n, &length);
            if (text && strnlen(text, size_t(length)) != size_t(length))
                return false;
            break;
        }
        case PLIST_ARRAY:
            for (uint32_t i = 0, size = plist_array_get_size(n); i < size; ++i)
                stack.append(plist_array_get_item(n, i));
            break;
        case PLIST_DICT: {
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(n, &it);
            for (;;) {
                plist_t v = nullptr;
                plist_dict_next_item(n, it, nullptr, &v);
                if (!v)
                    break;
                if (keyBytes(plist_dict_item_get_key(v)).contains('\0')) {
                    free(it);
                    return false;
                }
                stack.append(v);
            }
            free(it);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// A copy of the tree with every string and key cut at its first NUL; built
// without recursion, as a list may nest deeper than the stack allows.
plist_t rebuilt(plist_t root) {
    struct Step {
        plist_t from;
        plist_t into;  // the container the copy joins, null for the root
        QByteArray key;  // its key when into is a dictionary
    };
    plist_t out = nullptr;
    QList<Step> stack{{root, nullptr, {}}};
    while (!stack.isEmpty()) {
        const Step step = stack.takeLast();
        plist_t copy = nullptr;
        switch (plist_get_node_type(step.from)) {
        case PLIST_STRING:
            copy = plist_new_string(plistTextBytes(step.from).constData());
            break;
        case PLIST_ARRAY:
            copy = plist_new_array();
            for (uint32_t i = plist_array_get_size(step.from); i > 0; --i)
                stack.append({plist_array_get_item(step.from, i - 1), copy, {}});
            break;
        case PLIST_DICT: {
            copy = plist_new_dict();
            QList<Step> entries;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(step.from, &it);
            for (;;) {
                plist_t v = nullptr;
                plist_dict_next_item(step.from, it, nullptr, &v);
                if (!v)
                    break;
                entries.append({v, copy, beforeNul(keyBytes(plist_dict_item_get_key(v)))});
            }
            free(it);
            std::reverse(entries.begin(), entries.end());
            stack.append(entries);
            break;
        }
        default:
            copy = plist_copy(step.from);
            break;
        }
        if (!step.into)
            out = copy;
        else if (plist_get_node_type(step.into) == PLIST_ARRAY)
            plist_array_append_item(step.into, copy);
        else
            plist_dict_set_item(step.into, step.key.constData(), copy);
    }
    return out;
}

}  // namespace

void* plistCleaned(void* root) {
    if (!root || isWhole(root))
        return root;
    plist_t clean = rebuilt(root);
    plist_free(root);
    return clean;
}

QByteArray plistTextBytes(void* node) {
    if (!node)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        // Never past the first NUL: a copy's length may exceed its buffer.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return text ? QByteArray(text, qsizetype(strnlen(text, size_t(length)))) : QByteArray();
    }
    case PLIST_KEY: {
        char* key = nullptr;
        plist_get_key_val(node, &key);
        const QByteArray out(key);
        free(key);
        return out;
    }
    default:
        return {};
    }
}
