// Differential fuzz target: the program's reader of property lists against
// libplist 2.2's own parsers. Where both read a list, the trees are equal;
// where the reader refuses one that libplist reads, the refusal is one of its
// bounds, or the list is XML that is not a property list as XML and the
// property-list DTD define one (asked of libxml2, an independent parser). A
// binary list libplist refuses, the reader refuses too; an XML one it may
// read, where libplist's own reading of XML gives up (an empty key written
// <key/>, a byte-order mark, what follows a NUL after the document, a list
// shorter than 8 bytes). No tree the reader builds leaves the bounds.
//
// libplist runs only where it cannot run away: on inputs of up to 64 KB, on
// a thread with a large stack (it recurses once per level), and on binary
// lists only where the reader's own walk met few values (libplist compares
// each value with every level above it).
#include "LibplistTree.h"
#include "PlistReader.h"

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <plist/plist.h>
#include <pthread.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace {

constexpr qsizetype kMaxLibplistInput = 64 * 1024;
constexpr quint64 kMaxLibplistSteps = 4'000'000;  // values times levels
// Larger trees are built and freed, not walked again: under the sanitizers a
// tree of a million values takes seconds to build.
constexpr quint64 kMaxComparedValues = 100'000;

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "plist_differential_fuzz: %s\n", why);
    std::abort();
}

void onLargeStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(64) << 20);
    pthread_t thread;
    auto run = [](void* w) -> void* {
        (*static_cast<const std::function<void()>*>(w))();
        return nullptr;
    };
    if (pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)) != 0)
        fail("no thread");
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// The DTD every XML property list names.
constexpr char kPlistDtd[] =
    "<!ENTITY % plistObject \"(array | data | date | dict | real | integer | string | true | false )\" >"
    "<!ELEMENT plist %plistObject;>"
    "<!ATTLIST plist version CDATA \"1.0\" >"
    "<!ELEMENT array (%plistObject;)*>"
    "<!ELEMENT dict (key, %plistObject;)*>"
    "<!ELEMENT key (#PCDATA)>"
    "<!ELEMENT string (#PCDATA)>"
    "<!ELEMENT data (#PCDATA)>"
    "<!ELEMENT date (#PCDATA)>"
    "<!ELEMENT true EMPTY>"
    "<!ELEMENT false EMPTY>"
    "<!ELEMENT real (#PCDATA)>"
    "<!ELEMENT integer (#PCDATA)>";

void quiet(void*, const char*, ...) {}

// Whether libxml2 finds bytes, read as UTF-8, a well-formed document whose
// root is <plist>, valid against the DTD, declaring no entities of its own.
bool isValidXmlPlist(const QByteArray& bytes) {
    static xmlDtdPtr dtd = [] {
        xmlSetGenericErrorFunc(nullptr, quiet);
        xmlParserInputBufferPtr in = xmlParserInputBufferCreateMem(kPlistDtd, int(sizeof kPlistDtd - 1),
                                                                   XML_CHAR_ENCODING_UTF8);
        return xmlIOParseDTD(nullptr, in, XML_CHAR_ENCODING_UTF8);
    }();
    if (!dtd)
        fail("the DTD does not parse");
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), "list.plist", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    bool valid = false;
    if (doc) {
        const xmlNode* root = xmlDocGetRootElement(doc);
        const xmlDtd* type = doc->intSubset;
        const bool ownEntities = type && (type->entities || type->pentities);
        // Validity: the document type names the root.
        const bool typeNamesRoot = !type || xmlStrEqual(type->name, BAD_CAST "plist");
        if (root && !ownEntities && typeNamesRoot && xmlStrEqual(root->name, BAD_CAST "plist")) {
            xmlValidCtxtPtr context = xmlNewValidCtxt();
            context->error = quiet;
            context->warning = quiet;
            valid = xmlValidateDtd(context, doc, dtd) == 1;
            xmlFreeValidCtxt(context);
        }
        xmlFreeDoc(doc);
    }
    return valid;
}

QByteArray beforeNul(const char* text, uint64_t length) {
    return QByteArray(text, qsizetype(strnlen(text, size_t(length))));
}

// A node as libplist writes it alone (a scalar: its kind, width and every
// bit of its value). Written where it stands: libplist's copy of a key that
// holds a NUL is shorter than the length it keeps.
QByteArray written(plist_t node) { return libplisttree::bytesOf(node, false); }

// The key of a dictionary's value, cut at its NUL. libplist asserts on
// reading a key that holds a NUL, which only one read from UTF-16 can: valid
// UTF-8, which its binary writer gives back whole. Any other key it reads as
// it stands.
QByteArray keyOf(plist_t value) {
    plist_t key = plist_dict_item_get_key(value);
    const QByteArray bin = written(key);  // "bplist00", then the one string object
    const auto marker = uchar(bin.at(8));
    qsizetype at = 9, count = marker & 0x0F;
    if (count == 0x0F) {
        const int width = 1 << (uchar(bin.at(at)) & 0x0F);
        count = 0;
        for (int i = 0; i < width; ++i)
            count = count << 8 | uchar(bin.at(at + 1 + i));
        at += 1 + width;
    }
    QByteArray whole = bin.mid(at, count);
    if (marker >> 4 == 0x6) {
        QString text(count, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i)
            text[i] = QChar(qFromBigEndian<quint16>(bin.constData() + at + 2 * i));
        whole = text.toUtf8();
    }
    if (whole.contains('\0'))
        return whole.left(whole.indexOf('\0'));
    char* text = nullptr;
    plist_get_key_val(key, &text);
    const QByteArray out(text);
    free(text);
    return out;
}

// A dictionary's entries as plist_dict_set_item leaves them: of two equal
// keys (cut at their NUL) the later value in the earlier place.
QList<std::pair<QByteArray, plist_t>> entries(plist_t dict) {
    QList<std::pair<QByteArray, plist_t>> out;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    for (;;) {
        plist_t value = nullptr;
        plist_dict_next_item(dict, it, nullptr, &value);
        if (!value)
            break;
        const QByteArray k = keyOf(value);
        auto same = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == k; });
        if (same != out.end())
            same->second = value;
        else
            out.append({k, value});
    }
    free(it);
    return out;
}

// A scalar of the program's tree as libplist writes it alone, to compare with
// one of libplist's own.
QByteArray written(const PlistValue* value) {
    plist_t node = static_cast<plist_t>(libplisttree::nodeOf(value));
    QByteArray out = written(node);
    plist_free(node);
    return out;
}

bool sameTree(const PlistValue* ours, plist_t theirs) {
    QList<std::pair<const PlistValue*, plist_t>> pairs{{ours, theirs}};
    while (!pairs.isEmpty()) {
        const auto [a, b] = pairs.takeLast();
        const plist_type type = plist_get_node_type(b);
        switch (a->kind()) {
        case PlistKind::Boolean:
        case PlistKind::Integer:
        case PlistKind::Real:
        case PlistKind::Date:
        case PlistKind::Uid:
            if (written(a) != written(b))
                return false;
            break;
        case PlistKind::String: {
            uint64_t length = 0;
            const char* text = type == PLIST_STRING ? plist_get_string_ptr(b, &length) : nullptr;
            if (!text || a->bytes() != beforeNul(text, length))
                return false;
            break;
        }
        case PlistKind::Data: {
            uint64_t length = 0;
            const char* data = type == PLIST_DATA ? plist_get_data_ptr(b, &length) : nullptr;
            if (type != PLIST_DATA || a->bytes() != QByteArrayView(data, qsizetype(length)))
                return false;
            break;
        }
        case PlistKind::Array: {
            const qsizetype n = a->count();
            if (type != PLIST_ARRAY || n != qsizetype(plist_array_get_size(b)))
                return false;
            for (qsizetype i = 0; i < n; ++i)
                pairs.append({a->at(i), plist_array_get_item(b, uint32_t(i))});
            break;
        }
        case PlistKind::Dictionary: {
            if (type != PLIST_DICT)
                return false;
            const auto eb = entries(b);
            if (a->count() != eb.size())
                return false;
            for (qsizetype i = 0; i < eb.size(); ++i) {
                if (a->keyAt(i) != eb[i].first)
                    return false;
                pairs.append({a->at(i), eb[i].second});
            }
            break;
        }
        case PlistKind::Key:
            return false;
        }
    }
    return true;
}

// Containers on the deepest path and values, keys counted.
std::pair<int, quint64> shape(const PlistValue* root) {
    QList<std::pair<const PlistValue*, int>> stack{{root, 1}};
    int deepest = 0;
    quint64 values = 0;
    while (!stack.isEmpty()) {
        const auto [v, depth] = stack.takeLast();
        ++values;
        if (!v->isContainer())
            continue;
        deepest = std::max(deepest, depth);
        for (qsizetype i = 0; i < v->count(); ++i) {
            values += v->kind() == PlistKind::Dictionary ? 1 : 0;
            stack.append({v->at(i), depth + 1});
        }
    }
    return {deepest, values};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const PlistRead ours = readPlist(bytes);
    if (ours.tree && (ours.depth > kMaxPlistDepth || ours.values > kMaxPlistValues))
        fail("a tree past the bounds");
    if (ours.tree && ours.values <= kMaxComparedValues) {
        const auto [depth, values] = shape(ours.tree.get());
        // Of two equal keys only the later value stays.
        if (depth > ours.depth || values > ours.values)
            fail("a tree larger than the one measured");
    }
    if (ours.refused != PlistBound::Within) {
        if (ours.tree)
            fail("a refused list with a tree");
        return 0;
    }
    const bool binary = bytes.startsWith("bplist00");
    const quint64 steps = ours.values * quint64(std::max(ours.depth, 1));
    if (bytes.size() > kMaxLibplistInput || (binary && steps > kMaxLibplistSteps))
        return 0;
    onLargeStack([&] {
        plist_t theirs = nullptr;
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &theirs);
        if (ours.tree && theirs && !sameTree(ours.tree.get(), theirs))
            fail("the trees differ");
        if (ours.tree && !theirs && binary)
            fail("a binary list that libplist refuses was read");
        if (!ours.tree && theirs && (binary || isValidXmlPlist(bytes)))
            fail("a list that libplist reads was refused");
        plist_free(theirs);
    });
    return 0;
}
